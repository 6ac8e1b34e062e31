// SPDX-License-Identifier: MIT
#include "platform/modem_manager_mock.h"

#include "support/private_system_bus.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {

const QString kService = QStringLiteral("org.freedesktop.ModemManager1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/ModemManager1");
const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");
const QString kModem = QStringLiteral("org.freedesktop.ModemManager1.Modem");
const QString kUssd = QStringLiteral("org.freedesktop.ModemManager1.Modem.Modem3gpp.Ussd");

QString pathResult(const QDBusMessage& reply) {
    return reply.arguments().value(0).value<QDBusObjectPath>().path();
}

QVariant objectPath(const QString& path) {
    return QVariant::fromValue(QDBusObjectPath(path));
}

QVariantMap numbered(const QString& number) {
    return {{QStringLiteral("number"), number}};
}

}  // namespace

QString ModemManagerMock::templatePath() {
    return QStringLiteral(DIALSENTRY_MM_TEMPLATE);
}

ModemManagerMock::ModemManagerMock(QDBusConnection bus) : bus_(std::move(bus)) {}

QString ModemManagerMock::addModem(const QString& model) {
    return pathResult(call(kManagerPath, kMock, QStringLiteral("AddModem"), {model}));
}

void ModemManagerMock::removeModem(const QString& modem) {
    call(kManagerPath, kMock, QStringLiteral("RemoveModem"), {objectPath(modem)});
}

void ModemManagerMock::setPorts(const QString& modem, const QStringList& names,
                                const QList<uint>& types) {
    call(kManagerPath, kMock, QStringLiteral("SetPorts"),
         {objectPath(modem), names, QVariant::fromValue(types)});
}

QString ModemManagerMock::connect(const QString& modem, const QVariantMap& properties) {
    return pathResult(
        call(modem, kModem + QStringLiteral(".Simple"), QStringLiteral("Connect"), {properties}));
}

bool ModemManagerMock::isConnected(const QString& bearer) {
    return property(bearer, QStringLiteral("org.freedesktop.ModemManager1.Bearer"),
                    QStringLiteral("Connected"))
        .toBool();
}

QString ModemManagerMock::createCall(const QString& modem, const QString& number) {
    return pathResult(call(modem, kModem + QStringLiteral(".Voice"), QStringLiteral("CreateCall"),
                           {numbered(number)}));
}

QDBusMessage ModemManagerMock::startCall(const QString& callPath) {
    return call(callPath, QStringLiteral("org.freedesktop.ModemManager1.Call"),
                QStringLiteral("Start"), {}, false);
}

QString ModemManagerMock::addIncomingCall(const QString& modem, const QString& number) {
    return pathResult(
        call(kManagerPath, kMock, QStringLiteral("AddIncomingCall"), {objectPath(modem), number}));
}

int ModemManagerMock::callState(const QString& callPath) {
    return property(callPath, QStringLiteral("org.freedesktop.ModemManager1.Call"),
                    QStringLiteral("State"))
        .toInt();
}

QString ModemManagerMock::createSms(const QString& modem, const QString& number) {
    QVariantMap properties = numbered(number);
    properties[QStringLiteral("text")] = QStringLiteral("ABBONATI");
    return pathResult(
        call(modem, kModem + QStringLiteral(".Messaging"), QStringLiteral("Create"), {properties}));
}

QDBusMessage ModemManagerMock::sendSms(const QString& sms) {
    return call(sms, QStringLiteral("org.freedesktop.ModemManager1.Sms"), QStringLiteral("Send"),
                {}, false);
}

QString ModemManagerMock::addCdmaSms(const QString& modem, const QString& number) {
    return pathResult(
        call(kManagerPath, kMock, QStringLiteral("AddCdmaSms"), {objectPath(modem), number}));
}

QString ModemManagerMock::addSentSms(const QString& modem, const QString& number) {
    return pathResult(
        call(kManagerPath, kMock, QStringLiteral("AddSentSms"), {objectPath(modem), number}));
}

QStringList ModemManagerMock::messages(const QString& modem) {
    const QVariant value =
        property(modem, kModem + QStringLiteral(".Messaging"), QStringLiteral("Messages"));
    QList<QDBusObjectPath> paths;
    value.value<QDBusArgument>() >> paths;
    QStringList result;
    for (const QDBusObjectPath& path : paths) result << path.path();
    return result;
}

void ModemManagerMock::deleteSms(const QString& modem, const QString& sms) {
    call(modem, kModem + QStringLiteral(".Messaging"), QStringLiteral("Delete"), {objectPath(sms)});
}

void ModemManagerMock::initiateUssd(const QString& modem, const QString& code) {
    call(modem, kUssd, QStringLiteral("Initiate"), {code});
}

int ModemManagerMock::ussdState(const QString& modem) {
    return static_cast<int>(property(modem, kUssd, QStringLiteral("State")).toUInt());
}

int ModemManagerMock::calls(const QString& path, const QString& method) {
    const auto recorded = testsupport::PrivateSystemBus::recordedCalls(
        call(path, kMock, QStringLiteral("GetMethodCalls"), {method}));
    return recorded ? static_cast<int>(recorded->size()) : 0;
}

QVariant ModemManagerMock::property(const QString& path, const QString& interface,
                                    const QString& name) {
    const QDBusMessage reply = call(path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"), {interface, name});
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

QDBusMessage ModemManagerMock::call(const QString& path, const QString& interface,
                                    const QString& method, const QVariantList& arguments,
                                    bool mustAnswer) {
    QDBusMessage request = QDBusMessage::createMethodCall(kService, path, interface, method);
    request.setArguments(arguments);
    const QDBusMessage reply = bus_.call(request, QDBus::Block, 10000);
    if (mustAnswer) {
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << method.toStdString() << ": " << reply.errorMessage().toStdString();
    }
    return reply;
}
