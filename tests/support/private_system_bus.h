// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <map>
#include <memory>
#include <optional>

namespace testsupport {

// A private D-Bus daemon that stands in for the system bus of this test process, and for its
// session bus too, with python3-dbusmock templates on it. Nothing it starts can reach the real
// system bus: the daemon's configuration names no service folder, so nothing real is ever
// auto-started on it.
//
// Use one per test program, started before anything in the process touches
// QDBusConnection::systemBus() (that connection is made once and keeps its address), typically
// from SetUpTestSuite:
//
//   static testsupport::PrivateSystemBus* bus = new testsupport::PrivateSystemBus;
//   QString error;
//   ASSERT_TRUE(bus->start(&error)) << error.toStdString();
//   ASSERT_FALSE(bus->startTemplate("logind", {}, &error).isEmpty()) << error.toStdString();
//   ... bus->methodCalls("org.freedesktop.login1", "/org/freedesktop/login1", "PowerOff") ...
//
// start() refuses when the process's system-bus connection already exists, and verifies that
// DBUS_SYSTEM_BUS_ADDRESS (and DBUS_SESSION_BUS_ADDRESS) and QDBusConnection::systemBus() lead to
// this daemon. Every process started dies with the test process; stop() and the destructor end
// them. The variables keep pointing at the (then dead) private bus after stop().
class PrivateSystemBus {
  public:
    PrivateSystemBus() = default;
    ~PrivateSystemBus();
    PrivateSystemBus(const PrivateSystemBus&) = delete;
    PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

    // Starts the daemon and points both bus variables of this process at it.
    bool start(QString* error = nullptr);

    // Starts `/usr/bin/python3 -m dbusmock --system -t NAME extraArgs...` (extraArgs such as
    // {"--parameters", "{...}"}) and waits until that process owns a well-known name, which is the
    // answer; empty on failure. One process per template.
    QString startTemplate(const QString& name, const QStringList& extraArgs = {},
                          QString* error = nullptr, int timeoutMs = 10000);
    // Ends the template's process and waits until its names have left the bus.
    void stopTemplate(const QString& name);

    // Ends every template and the daemon.
    void stop();

    bool isRunning() const { return daemon_ != nullptr; }
    QString address() const { return address_; }

    // True when DBUS_SYSTEM_BUS_ADDRESS is this bus and QDBusConnection::systemBus() is connected
    // to it. Tests should ASSERT it before anything that uses the system bus.
    bool isSystemBus(QString* error = nullptr) const;
    // The same for DBUS_SESSION_BUS_ADDRESS and QDBusConnection::sessionBus(), for the services
    // of a desktop session.
    bool isSessionBus(QString* error = nullptr) const;

    // The fixture's own connection to the bus (not the process's system-bus connection).
    QDBusConnection connection() const;

    // A method call on the bus through the fixture's connection; the answer is the reply or an
    // error message.
    QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& args = {},
                      int timeoutMs = 5000) const;

    // A call on dbusmock's control interface org.freedesktop.DBus.Mock of an object.
    QDBusMessage mock(const QString& service, const QString& path, const QString& method,
                      const QVariantList& args = {}) const;

    // Mock.GetMethodCalls(method): the arguments of each recorded call, oldest first; nothing
    // when the call failed. recordedCalls reads them from its reply, a(tav).
    std::optional<QList<QVariantList>> methodCalls(const QString& service, const QString& path,
                                                   const QString& method) const;
    static std::optional<QList<QVariantList>> recordedCalls(const QDBusMessage& reply);
    // Mock.ClearCalls.
    bool clearCalls(const QString& service, const QString& path) const;
    // Mock.AddMethod: adds or replaces a method; code is Python run by the mock (may raise).
    bool addMethod(const QString& service, const QString& path, const QString& interface,
                   const QString& name, const QString& inSignature, const QString& outSignature,
                   const QString& code) const;

  private:
    enum class Output { Keep, Discard };
    std::unique_ptr<QProcess> startChild(const QString& program, const QStringList& arguments,
                                         Output output = Output::Keep);
    static void end(QProcess& process);
    static bool fail(QString* error, const QString& message);
    QStringList namesOwnedBy(qint64 pid) const;

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QProcess> daemon_;
    struct Template {
        std::unique_ptr<QProcess> process;
        QStringList names;
    };
    std::map<QString, Template> templates_;
    QString address_;
    QString connectionName_;
};

}  // namespace testsupport
