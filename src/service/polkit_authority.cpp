// SPDX-License-Identifier: MIT
#include "polkit_authority.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QVariantMap>

#include "platform/linux/bus_types.h"

namespace service {
namespace {

// Turns one authorization question into an asynchronous D-Bus call and one callback. Subject and
// Result mirror polkit's structures, and their stream operators give QtDBus the wire form; the
// constructor registers them before check can send anything. check sends the subject and the
// action, and a watcher later reduces the reply, or the lack of one, to yes or no with a reason.
const QString kService = QStringLiteral("org.freedesktop.PolicyKit1");
const QString kPath = QStringLiteral("/org/freedesktop/PolicyKit1/Authority");
const QString kInterface = QStringLiteral("org.freedesktop.PolicyKit1.Authority");
constexpr uint kAllowUserInteraction = 1;

// polkit's subject: a kind and its details, (sa{sv}).
struct Subject {
    QString kind;
    QVariantMap details;
};

// The order of the fields is the wire signature: string, then map. Swapping them would make a call
// polkit rejects.
QDBusArgument& operator<<(QDBusArgument& argument, const Subject& subject) {
    argument.beginStructure();
    argument << subject.kind << subject.details;
    argument.endStructure();
    return argument;
}

// check never reads a Subject, but qDBusRegisterMetaType needs both directions of a type.
const QDBusArgument& operator>>(const QDBusArgument& argument, Subject& subject) {
    argument.beginStructure();
    argument >> subject.kind >> subject.details;
    argument.endStructure();
    return argument;
}

// polkit's answer, (bba{ss}): authorized, a challenge (the caller could authenticate), details.
struct Result {
    // Starts as a refusal, so a Result that nothing fills in never authorizes.
    bool authorized = false;
    bool challenge = false;
    QMap<QString, QString> details;
};

QDBusArgument& operator<<(QDBusArgument& argument, const Result& result) {
    argument.beginStructure();
    argument << result.authorized << result.challenge << result.details;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Result& result) {
    argument.beginStructure();
    argument >> result.authorized >> result.challenge >> result.details;
    argument.endStructure();
    return argument;
}

}  // namespace
}  // namespace service

// The macro has to stand at global scope, after the types are complete and before their first use
// in a QVariant, which is why the namespace closes and reopens around it.
Q_DECLARE_METATYPE(service::Subject)
Q_DECLARE_METATYPE(service::Result)

namespace service {

PolkitAuthority::PolkitAuthority(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

void PolkitAuthority::prepareBusTypes() {
    platform::linux_backend::BusTypes::prepare<Subject>();
    platform::linux_backend::BusTypes::prepare<Result>();
}

void PolkitAuthority::judge(const QString& busName, const QString& action, Judgement judged) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       QStringLiteral("CheckAuthorization"));
    const Subject subject{QStringLiteral("system-bus-name"), {{QStringLiteral("name"), busName}}};
    call << QVariant::fromValue(subject) << action << QVariant::fromValue(QMap<QString, QString>())
         << kAllowUserInteraction << QString();
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, kAnswerWithinMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [pending, judged = std::move(judged)] {
                pending->deleteLater();
                const QDBusMessage reply = pending->reply();
                if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                    judged(Verdict::NoAnswer, reply.errorMessage());
                    return;
                }
                const Result result =
                    qdbus_cast<Result>(reply.arguments().first().value<QDBusArgument>());
                judged(result.authorized ? Verdict::Granted : Verdict::Refused, {});
            });
}

void PolkitAuthority::check(const QString& busName, const QString& action, Answer answered) {
    judge(busName, action,
          [action, answered = std::move(answered)](Verdict verdict, const QString& detail) {
              if (verdict == Verdict::Granted) {
                  answered(true, {});
              } else if (verdict == Verdict::NoAnswer) {
                  answered(false, QStringLiteral("polkit non ha risposto (%1)").arg(detail));
              } else {
                  answered(false,
                           QStringLiteral("Operazione non autorizzata: polkit nega l'azione %1")
                               .arg(action));
              }
          });
}

}  // namespace service
