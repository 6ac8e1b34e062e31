// SPDX-License-Identifier: MIT
#include "platform/network_manager_mock.h"

#include "platform/linux/bus_types.h"
#include "platform/linux/nm_dbus_names.h"
#include "platform/network_manager_mock_names.h"
#include "support/private_system_bus.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariantMap>

namespace {

namespace nm = platform::linux_backend::nm;
using nm_mock::kMockInterface;

QVariant objectPath(const QString& path) {
    return QVariant::fromValue(QDBusObjectPath(path));
}

QString pathResult(const QDBusMessage& reply) {
    return reply.arguments().value(0).value<QDBusObjectPath>().path();
}

}  // namespace

NetworkManagerMock::NetworkManagerMock(QDBusConnection bus) : bus_(std::move(bus)) {
    platform::linux_backend::BusTypes::prepare<QList<QVariantMap>>();
}

void NetworkManagerMock::addEthernetDevice() {
    call(nm::kManagerPath, kMockInterface, nm_mock::kAddEthernetDevice,
         {nm_mock::kDevice, nm_mock::kDevice, QVariant::fromValue(qint32{100})});
}

QString NetworkManagerMock::addProfile(const QString& id, const QString& type,
                                       const QString& uuid) {
    // The connection section is what the service requires of every profile.
    Settings settings;
    QVariantMap& connection = settings[QStringLiteral("connection")];
    connection = {{QStringLiteral("id"), id}, {QStringLiteral("type"), type}};
    if (!uuid.isNull()) connection[QStringLiteral("uuid")] = uuid;
    return addProfile(settings);
}

QString NetworkManagerMock::addProfile(const Settings& settings) {
    QDBusArgument argument;
    argument << settings;
    return pathResult(call(nm::kSettingsPath, nm::kSettingsInterface, nm_mock::kAddConnection,
                           {QVariant::fromValue(argument)}));
}

// The template reads the connection section of every update.
void NetworkManagerMock::updateProfile(const QString& profilePath, const Settings& settings) {
    update(profilePath, nm_mock::kUpdate, settings);
}

void NetworkManagerMock::updateProfileUnsaved(const QString& profilePath,
                                              const Settings& settings) {
    call(profilePath, kMockInterface, nm_mock::kAddMethod,
         {nm::kProfileInterface, nm_mock::kUpdateUnsaved, QStringLiteral("a{sa{sv}}"), QString(),
          QStringLiteral("self.ConnectionUpdate(self, args[0])")});
    update(profilePath, nm_mock::kUpdateUnsaved, settings);
}

void NetworkManagerMock::update(const QString& profilePath, const QString& method,
                                const Settings& settings) {
    Settings update = settings;
    update[QStringLiteral("connection")];
    QDBusArgument argument;
    argument << update;
    call(profilePath, nm::kProfileInterface, method, {QVariant::fromValue(argument)});
}

int NetworkManagerMock::profileCalls(const QString& profilePath, const QString& method) {
    const auto recorded = testsupport::PrivateSystemBus::recordedCalls(
        call(profilePath, kMockInterface, nm_mock::kGetMethodCalls, {method}));
    return recorded ? static_cast<int>(recorded->size()) : 0;
}

QString NetworkManagerMock::activate(const QString& profilePath) {
    return pathResult(call(nm::kManagerPath, nm::kManagerInterface, nm_mock::kActivateConnection,
                           {objectPath(profilePath), objectPath(nm_mock::kDevicePath),
                            objectPath(QStringLiteral("/"))}));
}

void NetworkManagerMock::deactivate(const QString& activePath) {
    call(nm::kManagerPath, kMockInterface, nm_mock::kRemoveActiveConnection,
         {nm_mock::kDevicePath, activePath});
}

QStringList NetworkManagerMock::activeConnections() {
    const QDBusMessage reply =
        call(nm::kManagerPath, nm::kPropertiesInterface, QStringLiteral("Get"),
             {nm::kManagerInterface, nm::kActiveConnections});
    const auto value = reply.arguments().value(0).value<QDBusVariant>().variant();
    QList<QDBusObjectPath> paths;
    value.value<QDBusArgument>() >> paths;
    QStringList result;
    for (const QDBusObjectPath& path : paths) result << path.path();
    return result;
}

QStringList NetworkManagerMock::deactivateCalls() {
    const auto recorded = testsupport::PrivateSystemBus::recordedCalls(call(
        nm::kManagerPath, kMockInterface, nm_mock::kGetMethodCalls, {nm::kDeactivateConnection}));
    QStringList paths;
    for (const QVariantList& arguments : recorded.value_or(QList<QVariantList>{}))
        paths << arguments.value(0).value<QDBusObjectPath>().path();
    return paths;
}

void NetworkManagerMock::clearCalls() {
    call(nm::kManagerPath, kMockInterface, nm_mock::kClearCalls);
}

void NetworkManagerMock::setActiveProperty(const QString& activePath, const QString& name,
                                           const QVariant& value) {
    call(nm::kManagerPath, kMockInterface, nm_mock::kSetProperty,
         {activePath, nm::kActiveInterface, name, QVariant::fromValue(QDBusVariant(value))});
}

void NetworkManagerMock::delayReads(const QString& activePath, std::chrono::milliseconds delay) {
    this->delay(activePath, nm::kPropertiesInterface, QStringLiteral("GetAll"), QStringLiteral("s"),
                QStringLiteral("a{sv}"), QStringLiteral("ret = self.props[args[0]]"), delay);
}

void NetworkManagerMock::delaySettings(const QString& profilePath,
                                       std::chrono::milliseconds delay) {
    this->delay(profilePath, nm::kProfileInterface, nm::kGetSettings, QString(),
                QStringLiteral("a{sa{sv}}"),
                QStringLiteral("ret = self.ConnectionGetSettings(self)"), delay);
}

// Replaces the method of that object with one that sleeps, then answers as the template does.
// The mock serves one call at a time, so a sleeping method holds every other call as well.
void NetworkManagerMock::delay(const QString& path, const QString& interface, const QString& method,
                               const QString& inSignature, const QString& outSignature,
                               const QString& answer, std::chrono::milliseconds delay) {
    const QString sleep =
        QStringLiteral("import time\ntime.sleep(%1)\n").arg(double(delay.count()) / 1000.0);
    call(path, kMockInterface, nm_mock::kAddMethod,
         {interface, method, inSignature, outSignature,
          (delay.count() > 0 ? sleep : QString()) + answer});
}

void NetworkManagerMock::refuseDeactivation() {
    call(nm::kManagerPath, kMockInterface, nm_mock::kAddMethod,
         {nm::kManagerInterface, nm::kDeactivateConnection, QStringLiteral("o"), QString(),
          QStringLiteral("raise dbus.exceptions.DBusException('Not authorized', "
                         "name='org.freedesktop.NetworkManager.PermissionDenied')")});
}

void NetworkManagerMock::acceptDeactivationWithoutEnding() {
    call(nm::kManagerPath, kMockInterface, nm_mock::kAddMethod,
         {nm::kManagerInterface, nm::kDeactivateConnection, QStringLiteral("o"), QString(),
          QStringLiteral("pass")});
}

QDBusMessage NetworkManagerMock::call(const QString& path, const QString& interface,
                                      const QString& method, const QVariantList& arguments) {
    QDBusMessage request = QDBusMessage::createMethodCall(nm::kService, path, interface, method);
    request.setArguments(arguments);
    const QDBusMessage reply = bus_.call(request, QDBus::Block, 10000);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
        << method.toStdString() << ": " << reply.errorMessage().toStdString();
    return reply;
}
