// SPDX-License-Identifier: MIT
#include "service_client.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>

#include "bus/service_contract.h"

namespace ctl {
namespace {

const QString kName = QLatin1String(bus::kName);
const QString kPath = QLatin1String(bus::kPath);
const QString kInterface = QLatin1String(bus::kInterface);
// Room for a password typed by a person; polkit itself gives up after two minutes.
constexpr int kMethodWithinMs = 130000;
constexpr int kReadWithinMs = 10000;

}  // namespace

ServiceClient::ServiceClient(QDBusConnection bus, bool interactive)
    : bus_(std::move(bus)), interactive_(interactive) {}

ServiceClient::Answer ServiceClient::call(const QString& method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(kName, kPath, kInterface, method);
    message.setArguments(arguments);
    message.setInteractiveAuthorizationAllowed(interactive_);
    const QDBusMessage reply = bus_.call(message, QDBus::Block, kMethodWithinMs);
    if (reply.type() != QDBusMessage::ReplyMessage) return {{}, QDBusError(reply)};
    return {reply.arguments(), {}};
}

bool ServiceClient::running() const {
    return bus_.interface() && bus_.interface()->isServiceRegistered(kName).value();
}

QVariantMap ServiceClient::properties(QDBusError* error) const {
    QDBusMessage getAll = QDBusMessage::createMethodCall(
        kName, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    getAll << kInterface;
    const QDBusMessage reply = bus_.call(getAll, QDBus::Block, kReadWithinMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        *error = QDBusError(reply);
        return {};
    }
    return qdbus_cast<QVariantMap>(reply.arguments().value(0));
}

ServiceClient::Answer ServiceClient::hangUpAll() {
    return call(QStringLiteral("HangUpAll"));
}

ServiceClient::Answer ServiceClient::setSchedules(bool disconnectEnabled,
                                                  const QString& disconnectTime,
                                                  bool shutdownEnabled,
                                                  const QString& shutdownTime) {
    return call(QStringLiteral("SetSchedules"),
                {disconnectEnabled, disconnectTime, shutdownEnabled, shutdownTime});
}

ServiceClient::Answer ServiceClient::reload() {
    return call(QStringLiteral("Reload"));
}

ServiceClient::Answer ServiceClient::snapshot() {
    return call(QStringLiteral("Snapshot"));
}

ServiceClient::Answer ServiceClient::authorize(const QString& name) {
    return call(QStringLiteral("Authorize"), {name});
}

}  // namespace ctl
