// SPDX-License-Identifier: MIT
#include "call_gate.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QVariantMap>

#include "bus/bus_errors.h"
#include "caller_unit.h"

namespace service {
namespace {

// The credentials of a bus name, as the bus daemon knows them; nothing when it has none (the
// caller is gone).
QDBusMessage credentialsCall(const QString& busName) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionCredentials"));
    call << busName;
    return call;
}

std::optional<unsigned> credential(const QVariantMap& credentials, const QString& key) {
    const QVariant value = credentials.value(key);
    if (!value.canConvert<uint>()) return std::nullopt;
    return value.toUInt();
}

constexpr int kCredentialsWithinMs = 5000;

}  // namespace

CallGate::CallGate(QDBusConnection bus, PolkitAuthority& polkit, record::EventLog& log,
                   QString procRoot, QObject* parent)
    : QObject(parent),
      bus_(std::move(bus)),
      polkit_(polkit),
      log_(log),
      procRoot_(std::move(procRoot)) {}

void CallGate::run(const QDBusMessage& call, const QString& action, const QString& asked, Act act) {
    auto* pending = new QDBusPendingCallWatcher(
        bus_.asyncCall(credentialsCall(call.service()), kCredentialsWithinMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, pending, call, action, asked, act = std::move(act)] {
                pending->deleteLater();
                const QVariantMap credentials =
                    qdbus_cast<QVariantMap>(pending->reply().arguments().value(0));
                record::MethodCall made{
                    .method = call.member(),
                    .uid = credential(credentials, QStringLiteral("UnixUserID")),
                    .pid = credential(credentials, QStringLiteral("ProcessID")),
                    .unit = {},
                    .granted = false,
                    .change = asked,
                    .reason = {}};
                if (made.pid) made.unit = unitOfProcess(*made.pid, procRoot_);
                judged(call, action, act, std::move(made));
            });
}

// The record's entry is written after the call is done, so that it says what changed.
void CallGate::judged(const QDBusMessage& call, const QString& action, const Act& act,
                      record::MethodCall made) {
    polkit_.judge(call.service(), action,
                  [this, call, action, act, made](PolkitAuthority::Verdict verdict,
                                                  const QString& detail) mutable {
                      if (verdict != PolkitAuthority::Verdict::Granted) {
                          refuse(call, std::move(made), verdict, action, detail);
                          return;
                      }
                      const Done done = act(call);
                      made.granted = true;
                      made.change = done.change;
                      log_.methodCalled(made);
                      bus_.send(done.reply);
                  });
}

void CallGate::refuse(const QDBusMessage& call, record::MethodCall made,
                      PolkitAuthority::Verdict verdict, const QString& action,
                      const QString& detail) {
    const bool unanswered = verdict == PolkitAuthority::Verdict::NoAnswer;
    made.reason = unanswered ? QStringLiteral("polkit non ha risposto (%1)").arg(detail)
                             : QStringLiteral("polkit nega l'azione %1").arg(action);
    log_.methodCalled(made);
    bus_.send(
        unanswered
            ? call.createErrorReply(QLatin1String(bus::error::kAuthorizationUnavailable),
                                    QStringLiteral("polkit did not answer: %1").arg(detail))
            : call.createErrorReply(
                  QLatin1String(bus::error::kNotAuthorized),
                  QStringLiteral("Not authorized: polkit refuses the action %1").arg(action)));
}

}  // namespace service
