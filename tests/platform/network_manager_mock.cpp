// SPDX-License-Identifier: MIT
#include "platform/network_manager_mock.h"

#include "platform/linux/bus_types.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kManagerInterface = QStringLiteral("org.freedesktop.NetworkManager");
const QString kSettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
const QString kDevicePath = QStringLiteral("/org/freedesktop/NetworkManager/Devices/eth0");
const QString kMockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString kProfileInterface =
    QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");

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
    call(kManagerPath, kMockInterface, QStringLiteral("AddEthernetDevice"),
         {QStringLiteral("eth0"), QStringLiteral("eth0"), QVariant::fromValue(qint32{100})});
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
    return pathResult(call(kSettingsPath, QStringLiteral("org.freedesktop.NetworkManager.Settings"),
                           QStringLiteral("AddConnection"), {QVariant::fromValue(argument)}));
}

// The template reads the connection section of every update.
void NetworkManagerMock::updateProfile(const QString& profilePath, const Settings& settings) {
    update(profilePath, QStringLiteral("Update"), settings);
}

void NetworkManagerMock::updateProfileUnsaved(const QString& profilePath,
                                              const Settings& settings) {
    call(profilePath, kMockInterface, QStringLiteral("AddMethod"),
         {kProfileInterface, QStringLiteral("UpdateUnsaved"), QStringLiteral("a{sa{sv}}"),
          QString(), QStringLiteral("self.ConnectionUpdate(self, args[0])")});
    update(profilePath, QStringLiteral("UpdateUnsaved"), settings);
}

void NetworkManagerMock::update(const QString& profilePath, const QString& method,
                                const Settings& settings) {
    Settings update = settings;
    update[QStringLiteral("connection")];
    QDBusArgument argument;
    argument << update;
    call(profilePath, kProfileInterface, method, {QVariant::fromValue(argument)});
}

int NetworkManagerMock::profileCalls(const QString& profilePath, const QString& method) {
    const QDBusMessage reply =
        call(profilePath, kMockInterface, QStringLiteral("GetMethodCalls"), {method});
    const auto log = reply.arguments().value(0).value<QDBusArgument>();
    int calls = 0;
    log.beginArray();
    while (!log.atEnd()) {
        quint64 when = 0;
        QVariantList arguments;
        log.beginStructure();
        log >> when >> arguments;
        log.endStructure();
        ++calls;
    }
    log.endArray();
    return calls;
}

QString NetworkManagerMock::activate(const QString& profilePath) {
    return pathResult(
        call(kManagerPath, kManagerInterface, QStringLiteral("ActivateConnection"),
             {objectPath(profilePath), objectPath(kDevicePath), objectPath(QStringLiteral("/"))}));
}

void NetworkManagerMock::deactivate(const QString& activePath) {
    call(kManagerPath, kMockInterface, QStringLiteral("RemoveActiveConnection"),
         {kDevicePath, activePath});
}

QStringList NetworkManagerMock::activeConnections() {
    const QDBusMessage reply =
        call(kManagerPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
             {kManagerInterface, QStringLiteral("ActiveConnections")});
    const auto value = reply.arguments().value(0).value<QDBusVariant>().variant();
    QList<QDBusObjectPath> paths;
    value.value<QDBusArgument>() >> paths;
    QStringList result;
    for (const QDBusObjectPath& path : paths) result << path.path();
    return result;
}

QStringList NetworkManagerMock::deactivateCalls() {
    const QDBusMessage reply = call(kManagerPath, kMockInterface, QStringLiteral("GetMethodCalls"),
                                    {QStringLiteral("DeactivateConnection")});
    // a(tav): when the call came, and its arguments.
    const auto log = reply.arguments().value(0).value<QDBusArgument>();
    QStringList paths;
    log.beginArray();
    while (!log.atEnd()) {
        quint64 when = 0;
        QVariantList arguments;
        log.beginStructure();
        log >> when >> arguments;
        log.endStructure();
        paths << arguments.value(0).value<QDBusObjectPath>().path();
    }
    log.endArray();
    return paths;
}

void NetworkManagerMock::clearCalls() {
    call(kManagerPath, kMockInterface, QStringLiteral("ClearCalls"));
}

void NetworkManagerMock::setActiveProperty(const QString& activePath, const QString& name,
                                           const QVariant& value) {
    call(kManagerPath, kMockInterface, QStringLiteral("SetProperty"),
         {activePath, QStringLiteral("org.freedesktop.NetworkManager.Connection.Active"), name,
          QVariant::fromValue(QDBusVariant(value))});
}

void NetworkManagerMock::delayReads(const QString& activePath, std::chrono::milliseconds delay) {
    this->delay(activePath, QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("GetAll"), QStringLiteral("s"), QStringLiteral("a{sv}"),
                QStringLiteral("ret = self.props[args[0]]"), delay);
}

void NetworkManagerMock::delaySettings(const QString& profilePath,
                                       std::chrono::milliseconds delay) {
    this->delay(profilePath, QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection"),
                QStringLiteral("GetSettings"), QString(), QStringLiteral("a{sa{sv}}"),
                QStringLiteral("ret = self.ConnectionGetSettings(self)"), delay);
}

// Replaces the method of that object with one that sleeps, then answers as the template does.
// The mock serves one call at a time, so a sleeping method holds every other call as well.
void NetworkManagerMock::delay(const QString& path, const QString& interface, const QString& method,
                               const QString& inSignature, const QString& outSignature,
                               const QString& answer, std::chrono::milliseconds delay) {
    const QString sleep =
        QStringLiteral("import time\ntime.sleep(%1)\n").arg(double(delay.count()) / 1000.0);
    call(path, kMockInterface, QStringLiteral("AddMethod"),
         {interface, method, inSignature, outSignature,
          (delay.count() > 0 ? sleep : QString()) + answer});
}

void NetworkManagerMock::refuseDeactivation() {
    call(kManagerPath, kMockInterface, QStringLiteral("AddMethod"),
         {kManagerInterface, QStringLiteral("DeactivateConnection"), QStringLiteral("o"), QString(),
          QStringLiteral("raise dbus.exceptions.DBusException('Not authorized', "
                         "name='org.freedesktop.NetworkManager.PermissionDenied')")});
}

QDBusMessage NetworkManagerMock::call(const QString& path, const QString& interface,
                                      const QString& method, const QVariantList& arguments) {
    QDBusMessage request = QDBusMessage::createMethodCall(kService, path, interface, method);
    request.setArguments(arguments);
    const QDBusMessage reply = bus_.call(request, QDBus::Block, 10000);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
        << method.toStdString() << ": " << reply.errorMessage().toStdString();
    return reply;
}
