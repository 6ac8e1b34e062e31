// SPDX-License-Identifier: MIT
#include "support/stallable_bus.h"

#include <sys/prctl.h>

#include <QDeadlineTimer>
#include <QFile>
#include <csignal>

namespace testsupport {
namespace {

// Runs a dbus-daemon with dbusmock services on it and can freeze the daemon or a single service,
// so that a test meets a peer that is connected but silent. The constructor starts the daemon and
// reads its address; while address_ is empty, addService() returns false. Services are kept by
// name in services_, where stall() finds them. end() resumes and kills whatever is left, services
// before the daemon.
constexpr char kConfig[] = R"(<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/><allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
  </policy>
</busconfig>
)";

void resume(QProcess& process) {
    // For a process that is not running processId() is 0, and kill() with pid 0 would signal the
    // whole process group of the test.
    if (process.state() != QProcess::NotRunning) ::kill(pid_t(process.processId()), SIGCONT);
}

void endProcess(QProcess& process) {
    resume(process);
    // SIGKILL cannot be caught, so no process gets to clean up after itself; the wait then
    // collects it.
    process.kill();
    process.waitForFinished(5000);
}

}  // namespace

StallableBus::StallableBus() {
    QFile config(folder_.filePath(QStringLiteral("bus.conf")));
    // Leaves daemon_ null and address_ empty, which the other methods check for.
    if (!config.open(QIODevice::WriteOnly)) return;
    config.write(QString::fromLatin1(kConfig).arg(folder_.path()).toUtf8());
    config.close();
    // daemon_ is assigned only after startChild() returns, so inside that call it is still null
    // and the output with the address is kept.
    daemon_ = startChild(QStringLiteral("dbus-daemon"),
                         {QStringLiteral("--config-file=") + config.fileName(),
                          QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    const QDeadlineTimer deadline(10000);
    while (!daemon_->canReadLine() && daemon_->state() == QProcess::Running &&
           !deadline.hasExpired()) {
        daemon_->waitForReadyRead(int(deadline.remainingTime()));
    }
    address_ = daemon_->readLine().trimmed();
}

StallableBus::~StallableBus() {
    end();
}

std::unique_ptr<QProcess> StallableBus::startChild(const QString& program,
                                                   const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address_));
    process->setProcessEnvironment(environment);
    // Only the daemon's output is read, for its address. A mock logs every call to its output;
    // unread, the pipe would fill and stall it.
    if (daemon_) process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Whatever happens to the test, the child does not outlive it.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process->start(program, arguments);
    process->waitForStarted(5000);
    return process;
}

bool StallableBus::addService(const QString& name, const QStringList& arguments) {
    if (address_.isEmpty()) return false;
    services_[name] =
        startChild(QStringLiteral("/usr/bin/python3"),
                   QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + arguments);
    // gdbus gets the private address through startChild() and waits until the name has an owner.
    // Its own limit of 10 seconds is shorter than the 15 below, so normally it reports the timeout
    // itself. After a failure the service stays in services_ until end().
    const std::unique_ptr<QProcess> wait = startChild(
        QStringLiteral("gdbus"), {QStringLiteral("wait"), QStringLiteral("--session"),
                                  QStringLiteral("--timeout"), QStringLiteral("10"), name});
    return wait->waitForFinished(15000) && wait->exitStatus() == QProcess::NormalExit &&
           wait->exitCode() == 0;
}

// A stopped process keeps its sockets open, so clients see no disconnect, only calls that are not
// answered.
void StallableBus::stall() {
    if (daemon_) ::kill(pid_t(daemon_->processId()), SIGSTOP);
}

// The daemon goes on running, so other services still answer. An unknown name does nothing.
void StallableBus::stall(const QString& name) {
    const auto service = services_.find(name);
    if (service != services_.end()) ::kill(pid_t(service->second->processId()), SIGSTOP);
}

void StallableBus::end() {
    for (auto& [name, service] : services_) endProcess(*service);
    services_.clear();
    if (daemon_) endProcess(*daemon_);
    // With the map empty and daemon_ null, the destructor's call after an explicit end() does
    // nothing.
    daemon_.reset();
}

}  // namespace testsupport
