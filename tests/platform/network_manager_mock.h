// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <chrono>

// Drives python3-dbusmock's networkmanager template on a private bus: profiles, one ethernet
// device, activations, and the log of DeactivateConnection calls it received. Every helper fails
// the running test when the mock does not answer.
class NetworkManagerMock {
  public:
    // A profile's settings, a{sa{sv}}: a QMap<QString, QString> value goes as a{ss}, a
    // QList<QVariantMap> as aa{sv}, a QByteArray as ay.
    using Settings = QMap<QString, QVariantMap>;

    explicit NetworkManagerMock(QDBusConnection bus);

    // The template removes an active connection on DeactivateConnection only while a device
    // exists, so a test that hangs up adds one first.
    void addEthernetDevice();
    // A profile of that connection type, a Remote Access one (mobile broadband) by default, with
    // that UUID, or one the service makes up; its object path.
    QString addProfile(const QString& id, const QString& type = QStringLiteral("gsm"),
                       const QString& uuid = QString());
    // A profile of those settings, as a settings editor adds one; its object path.
    QString addProfile(const Settings& settings);
    // Settings.Connection.Update, as a settings editor (or a dialer) calls it. The template
    // keeps every setting it is not given, and signals Updated.
    void updateProfile(const QString& profilePath, const Settings& settings);
    // Settings.Connection.UpdateUnsaved, which the template lacks: made here as NetworkManager
    // has it, an update that is not written to disk and signals Updated all the same.
    void updateProfileUnsaved(const QString& profilePath, const Settings& settings);
    // The calls of that method the profile received, such as GetSecrets.
    int profileCalls(const QString& profilePath, const QString& method);
    QString activate(const QString& profilePath);  // the active connection's path
    void deactivate(const QString& activePath);    // as another program would
    QStringList activeConnections();               // paths, in the service's order
    QStringList deactivateCalls();                 // paths, oldest first
    void clearCalls();
    // Changes a property of an active connection, with the change signals the service sends.
    void setActiveProperty(const QString& activePath, const QString& name, const QVariant& value);
    // From now on every read of that active connection's properties (GetAll), or of that
    // profile's settings, keeps the whole service busy for that long before it answers; zero
    // makes them prompt again.
    void delayReads(const QString& activePath, std::chrono::milliseconds delay);
    void delaySettings(const QString& profilePath, std::chrono::milliseconds delay);
    // From now on the service refuses every deactivation, as polkit does for a user without the
    // right; the calls are still logged.
    void refuseDeactivation();
    // DeactivateConnection is answered and the connection stays, as one on its way down does.
    void acceptDeactivationWithoutEnding();

  private:
    void update(const QString& profilePath, const QString& method, const Settings& settings);
    void delay(const QString& path, const QString& interface, const QString& method,
               const QString& inSignature, const QString& outSignature, const QString& answer,
               std::chrono::milliseconds delay);
    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {});

    QDBusConnection bus_;
};
