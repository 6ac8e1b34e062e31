// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// Drives the ModemManager template of tests/support (modemmanager_template.py) on a private bus,
// as the programs of a desktop session would drive ModemManager: modems, data bearers, voice
// calls and SMS. Every helper fails the running test when the mock does not answer, unless it
// answers the reply for the test to judge.
class ModemManagerMock {
  public:
    // The template's file, for PrivateSystemBus::startTemplate.
    static QString templatePath();

    explicit ModemManagerMock(QDBusConnection bus);

    QString addModem(const QString& model = QStringLiteral("EC25"));  // its path
    void removeModem(const QString& modem);                           // as if unplugged
    // The modem's Ports from now on: each name with its MMModemPortType (3 AT, 2 network, ...).
    void setPorts(const QString& modem, const QStringList& names, const QList<uint>& types);

    // Modem.Simple.Connect with those bearer properties ("apn", "user", "number"): a connected
    // bearer's path.
    QString connect(const QString& modem, const QVariantMap& properties);
    bool isConnected(const QString& bearer);

    // Voice.CreateCall to that number, as a dialer places a call; then Call.Start.
    QString createCall(const QString& modem, const QString& number);
    QDBusMessage startCall(const QString& call);
    QString addIncomingCall(const QString& modem, const QString& number);
    int callState(const QString& call);  // MMCallState; 7 when it has ended

    // Messaging.Create to that number, as a program sends an SMS; then Sms.Send.
    QString createSms(const QString& modem, const QString& number);
    QDBusMessage sendSms(const QString& sms);
    QString addSentSms(const QString& modem, const QString& number);
    QString addCdmaSms(const QString& modem, const QString& number);  // one to send, stored
    QStringList messages(const QString& modem);                       // the paths the modem lists
    void deleteSms(const QString& modem, const QString& sms);         // as the user would

    // Modem3gpp.Ussd.Initiate, as a program sends a USSD code; the session's State (1 when idle).
    void initiateUssd(const QString& modem, const QString& code);
    int ussdState(const QString& modem);

    // How often the objects were asked to: Bearer.Disconnect, Call.Hangup, Messaging.Delete.
    int calls(const QString& path, const QString& method);

  private:
    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}, bool mustAnswer = true);
    QVariant property(const QString& path, const QString& interface, const QString& name);

    QDBusConnection bus_;
};
