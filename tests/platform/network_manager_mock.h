#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>

// Drives python3-dbusmock's networkmanager template on a private bus: profiles, one ethernet
// device, activations, and the log of DeactivateConnection calls it received. Every helper fails
// the running test when the mock does not answer.
class NetworkManagerMock {
  public:
    explicit NetworkManagerMock(QDBusConnection bus);

    // The template removes an active connection on DeactivateConnection only while a device
    // exists, so a test that hangs up adds one first.
    void addEthernetDevice();
    QString addProfile(const QString& id);         // the profile's object path
    QString activate(const QString& profilePath);  // the active connection's path
    void deactivate(const QString& activePath);    // as another program would
    QStringList activeConnections();               // paths, in the service's order
    QStringList deactivateCalls();                 // paths, oldest first
    void clearCalls();

  private:
    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {});

    QDBusConnection bus_;
};
