// SPDX-License-Identifier: MIT
#include "bus/guard_client.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>

#include "bus/service_contract.h"

namespace bus {
namespace {

const QString kServiceName = QLatin1String(kName);
const QString kServicePath = QLatin1String(kPath);
const QString kServiceInterface = QLatin1String(kInterface);
// Room for a password typed by a person; polkit itself gives up after two minutes.
constexpr int kMethodWithinMs = 130000;
constexpr int kReadWithinMs = 10000;

}  // namespace

GuardClient::GuardClient(QDBusConnection bus, bool interactive)
    : bus_(std::move(bus)), interactive_(interactive) {}

QDBusPendingCall GuardClient::call(const QString& method, const QVariantList& arguments) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(kServiceName, kServicePath, kServiceInterface, method);
    message.setArguments(arguments);
    message.setInteractiveAuthorizationAllowed(interactive_);
    return bus_.asyncCall(message, kMethodWithinMs);
}

GuardClient::Answer GuardClient::answerOf(QDBusPendingCall pending) {
    pending.waitForFinished();
    const QDBusMessage reply = pending.reply();
    if (reply.type() != QDBusMessage::ReplyMessage) return {{}, QDBusError(reply)};
    return {reply.arguments(), {}};
}

void GuardClient::whenAnswered(const QDBusPendingCall& pending, QObject* context,
                               std::function<void(const Answer&)> done) {
    auto* watcher = new QDBusPendingCallWatcher(pending, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, done = std::move(done)] {
                         watcher->deleteLater();
                         done(answerOf(*watcher));
                     });
}

bool GuardClient::running() const {
    return bus_.interface() && bus_.interface()->isServiceRegistered(kServiceName).value();
}

QVariantMap GuardClient::properties(QDBusError* error) const {
    QDBusMessage getAll = QDBusMessage::createMethodCall(
        kServiceName, kServicePath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("GetAll"));
    getAll << kServiceInterface;
    const QDBusMessage reply = bus_.call(getAll, QDBus::Block, kReadWithinMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        *error = QDBusError(reply);
        return {};
    }
    return qdbus_cast<QVariantMap>(reply.arguments().value(0));
}

}  // namespace bus
