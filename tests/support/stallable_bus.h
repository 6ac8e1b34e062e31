// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <memory>

namespace testsupport {

// A dbus-daemon of the test's own, for a session bus, with python3-dbusmock services on it; the
// daemon and each service can be stopped with SIGSTOP, as a hung one would be, and let go on. Its
// configuration names no service folder, so nothing real is ever started on it. Every process
// dies with the test process; the destructor lets them go on and ends them.
class StallableBus {
  public:
    StallableBus();
    ~StallableBus();
    StallableBus(const StallableBus&) = delete;
    StallableBus& operator=(const StallableBus&) = delete;

    // Empty when the daemon did not start.
    const QByteArray& address() const { return address_; }

    // Starts `/usr/bin/python3 -m dbusmock ARGUMENTS...` on the bus and waits until `name` has an
    // owner; false when it does not within a few seconds.
    bool addService(const QString& name, const QStringList& arguments);

    // Stops the daemon, or the service that owns `name`.
    void stall();
    void stall(const QString& name);
    // Takes away the daemon and every service.
    void end();

  private:
    std::unique_ptr<QProcess> startChild(const QString& program, const QStringList& arguments);

    QTemporaryDir folder_;
    std::unique_ptr<QProcess> daemon_;
    std::map<QString, std::unique_ptr<QProcess>> services_;
    QByteArray address_;
};

}  // namespace testsupport
