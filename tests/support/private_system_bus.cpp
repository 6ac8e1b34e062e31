// SPDX-License-Identifier: MIT
#include "support/private_system_bus.h"

#include <sys/prctl.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>
#include <csignal>

namespace testsupport {

namespace {

// Runs a dbus-daemon from a temporary folder, points both bus variables of the process at it and
// starts dbusmock templates on it as child processes. start() has to come before anything else
// opens the system bus, and it ends by comparing bus ids to prove that the shared connection leads
// to this daemon. The fixture's own connection, found again by connectionName_, carries the calls
// to the mocks and the questions about who owns a name. stop() takes things down in the order
// templates, connection, daemon, folder.
constexpr char kConfig[] =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/><allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
  </policy>
</busconfig>
)";

const QString kMockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

// The id is made by the daemon, so two connections that give the same one lead to the same daemon.
// An empty answer means the call failed; callers test for it, or two failed calls would compare as
// equal.
QString busId(const QDBusConnection& connection) {
    const QDBusMessage reply = connection.call(
        QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")),
        QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
               ? reply.arguments().first().toString()
               : QString();
}

}  // namespace

PrivateSystemBus::~PrivateSystemBus() {
    stop();
}

bool PrivateSystemBus::fail(QString* error, const QString& message) {
    if (error != nullptr) {
        *error = message;
    }
    return false;
}

// The death signal set below is tied to the thread that forks the child, not to the process: call
// this from a thread that lives as long as the child is needed.
std::unique_ptr<QProcess> PrivateSystemBus::startChild(const QString& program,
                                                       const QStringList& arguments,
                                                       Output output) {
    auto process = std::make_unique<QProcess>();
    // A mock logs every call to its output; unread, the pipe fills and the mock stalls.
    if (output == Output::Discard) process->setStandardOutputFile(QProcess::nullDevice());
    process->setProgram(program);
    process->setArguments(arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The address is still empty when the first daemon is started, so that daemon gets the plain
    // environment. Templates come later and get both variables.
    if (!address_.isEmpty()) {
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address_);
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    }
    process->setProcessEnvironment(environment);
    // Whatever happens to the test, the child does not outlive it.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process->start();
    // The result is not needed here: a program that could not be started is in state NotRunning,
    // which ends the callers' wait loops at once.
    process->waitForStarted(5000);
    return process;
}

// SIGTERM first, then SIGKILL if the process is still there after 2 seconds. With both waits this
// can block for about 4 seconds.
void PrivateSystemBus::end(QProcess& process) {
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(2000)) {
        process.kill();
        process.waitForFinished(2000);
    }
}

bool PrivateSystemBus::start(QString* error) {
    // A set daemon_ is what marks the bus as running; stop() clears it.
    if (daemon_) {
        return fail(error, QStringLiteral("the private bus is already running"));
    }
    // Qt makes the process's system-bus connection once; if it exists, it was made for another
    // bus and no variable can move it.
    if (QDBusConnection(QStringLiteral("qt_default_system_bus")).isConnected()) {
        return fail(error, QStringLiteral("QDBusConnection::systemBus() was used before the "
                                          "private bus started; refusing to run"));
    }

    dir_ = std::make_unique<QTemporaryDir>();
    QFile config(dir_->filePath(QStringLiteral("bus.conf")));
    if (!dir_->isValid() || !config.open(QIODevice::WriteOnly)) {
        return fail(error, QStringLiteral("cannot write the bus configuration"));
    }
    // The daemon puts its socket in the same folder as its configuration, so both go away with
    // dir_.
    config.write(QString::fromLatin1(kConfig).arg(dir_->path()).toUtf8());
    // Closing writes out the buffered text; without it the daemon could read an empty or cut-off
    // file.
    config.close();

    // --nofork keeps the daemon as the direct child, so that its state, its signals and its death
    // signal apply to the daemon itself. Its standard output is kept, because the address is read
    // from there.
    daemon_ = startChild(QStringLiteral("dbus-daemon"),
                         {QStringLiteral("--config-file=") + config.fileName(),
                          QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    const QDeadlineTimer deadline(5000);
    // One wait may bring only part of a line, so it is repeated until a whole line is there, the
    // daemon has ended or the 5 seconds are over.
    while (!daemon_->canReadLine() && daemon_->state() == QProcess::Running &&
           !deadline.hasExpired()) {
        daemon_->waitForReadyRead(int(deadline.remainingTime()));
    }
    // Trimmed of its line break, because isSystemBus() and isSessionBus() compare the address with
    // the variables exactly.
    address_ = QString::fromUtf8(daemon_->readLine()).trimmed();
    if (address_.isEmpty()) {
        // Read before stop(), which destroys the process object and the output it holds.
        const QString output = QString::fromUtf8(daemon_->readAllStandardError());
        stop();
        return fail(error, QStringLiteral("dbus-daemon did not start: ") + output);
    }

    // Set before isSystemBus() below, whose call of QDBusConnection::systemBus() makes the shared
    // connection from this variable.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address_.toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());

    // Qt keeps connections by name across the process; the object's own address in the name keeps
    // two fixtures alive at once from sharing one.
    connectionName_ = QStringLiteral("dialsentry-private-bus-%1").arg(quintptr(this), 0, 16);
    QString why;
    // The own connection has to be made first, since isSystemBus() asks it for the id to compare
    // with. When connecting fails, why stays empty.
    if (!QDBusConnection::connectToBus(address_, connectionName_).isConnected() ||
        !isSystemBus(&why)) {
        stop();
        return fail(error, QStringLiteral("the private bus is not the system bus: ") + why);
    }
    return true;
}

bool PrivateSystemBus::isSystemBus(QString* error) const {
    if (!daemon_ || address_.isEmpty()) {
        return fail(error, QStringLiteral("not started"));
    }
    // Checked before QDBusConnection::systemBus() is touched: the first use makes the connection
    // for good, so with a wrong variable it would be tied to another bus.
    if (qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS") != address_) {
        return fail(error, QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS does not name the private bus"));
    }
    const QString ours = busId(connection());
    if (ours.isEmpty() || busId(QDBusConnection::systemBus()) != ours) {
        return fail(error, QStringLiteral("QDBusConnection::systemBus() is another bus"));
    }
    return true;
}

// start() runs only isSystemBus(), so a test that needs the session bus calls this itself. The
// first call may be what makes the process's session-bus connection.
bool PrivateSystemBus::isSessionBus(QString* error) const {
    if (!daemon_ || address_.isEmpty()) {
        return fail(error, QStringLiteral("not started"));
    }
    if (qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS") != address_) {
        return fail(error,
                    QStringLiteral("DBUS_SESSION_BUS_ADDRESS does not name the private bus"));
    }
    const QString ours = busId(connection());
    if (ours.isEmpty() || busId(QDBusConnection::sessionBus()) != ours) {
        return fail(error, QStringLiteral("QDBusConnection::sessionBus() is another bus"));
    }
    return true;
}

// Looks the connection up by name. After stop() the name is empty and the result is not connected,
// so its interface() is null.
QDBusConnection PrivateSystemBus::connection() const {
    return QDBusConnection(connectionName_);
}

QStringList PrivateSystemBus::namesOwnedBy(qint64 pid) const {
    QStringList owned;
    QDBusConnectionInterface* bus = connection().interface();
    if (bus == nullptr) {
        return owned;
    }
    const QStringList names = bus->registeredServiceNames().value();
    for (const QString& name : names) {
        // Unique names such as ":1.5" and the daemon's own name are passed over. A name that
        // vanishes after it was listed gives pid 0 from the failed reply and does not match.
        if (!name.startsWith(u':') && name != QLatin1String("org.freedesktop.DBus") &&
            qint64(bus->servicePid(name).value()) == pid) {
            owned.append(name);
        }
    }
    return owned;
}

QString PrivateSystemBus::startTemplate(const QString& name, const QStringList& extraArgs,
                                        QString* error, int timeoutMs) {
    if (!daemon_) {
        fail(error, QStringLiteral("the private bus is not running"));
        return {};
    }
    if (templates_.count(name) != 0) {
        fail(error, QStringLiteral("template already running: ") + name);
        return {};
    }
    Template mock;
    // Only standard output is discarded; standard error stays readable for the message below if
    // the template does not come up.
    mock.process = startChild(QStringLiteral("/usr/bin/python3"),
                              QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock"),
                                          QStringLiteral("--system"), QStringLiteral("-t"), name} +
                                  extraArgs,
                              Output::Discard);
    const qint64 pid = mock.process->processId();
    const QDeadlineTimer deadline(timeoutMs);
    // Stops at the first look that finds a name. A name the template takes after that is not in
    // mock.names, and stopTemplate() will not wait for it.
    while (mock.names.isEmpty() && mock.process->state() == QProcess::Running &&
           !deadline.hasExpired()) {
        QThread::msleep(20);
        mock.names = namesOwnedBy(pid);
    }
    if (mock.names.isEmpty()) {
        // The process never entered templates_, so it has to be ended here, and the same name can
        // be tried again.
        end(*mock.process);
        fail(error, QStringLiteral("dbusmock template %1 did not come up: %2")
                        .arg(name, QString::fromUtf8(mock.process->readAllStandardError())));
        return {};
    }
    // Copied before the move below takes the list away.
    const QString first = mock.names.first();
    templates_[name] = std::move(mock);
    return first;
}

void PrivateSystemBus::stopTemplate(const QString& name) {
    const auto found = templates_.find(name);
    if (found == templates_.end()) {
        return;
    }
    end(*found->second.process);
    // The daemon lets the names go when it sees the connection close.
    QDBusConnectionInterface* bus = connection().interface();
    // One deadline for all names together, so a template with several names still holds this up
    // for 2 seconds at most.
    const QDeadlineTimer deadline(2000);
    for (const QString& owned : std::as_const(found->second.names)) {
        while (bus != nullptr && bus->isServiceRegistered(owned).value() &&
               !deadline.hasExpired()) {
            QThread::msleep(10);
        }
    }
    // Has to stay last: stop() passes the map's own key as name, and the erase destroys it.
    templates_.erase(found);
}

void PrivateSystemBus::stop() {
    // Templates go first, while the daemon and the connection are still there to show their names
    // leaving. Each pass starts from begin() again, because stopTemplate() erases the entry. Every
    // step checks for what exists, so this also serves a start() that failed halfway and a second
    // call.
    while (!templates_.empty()) {
        stopTemplate(templates_.begin()->first);
    }
    if (!connectionName_.isEmpty()) {
        QDBusConnection::disconnectFromBus(connectionName_);
        connectionName_.clear();
    }
    if (daemon_) {
        end(*daemon_);
        daemon_.reset();
    }
    dir_.reset();
}

QDBusMessage PrivateSystemBus::call(const QString& service, const QString& path,
                                    const QString& interface, const QString& method,
                                    const QVariantList& args, int timeoutMs) const {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(args);
    // Blocks without running the event loop, so an object served by the calling thread cannot
    // answer and the call would time out.
    return connection().call(message, QDBus::Block, timeoutMs);
}

QDBusMessage PrivateSystemBus::mock(const QString& service, const QString& path,
                                    const QString& method, const QVariantList& args) const {
    return call(service, path, kMockInterface, method, args);
}

std::optional<QList<QVariantList>> PrivateSystemBus::methodCalls(const QString& service,
                                                                 const QString& path,
                                                                 const QString& method) const {
    return recordedCalls(mock(service, path, QStringLiteral("GetMethodCalls"), {method}));
}

std::optional<QList<QVariantList>> PrivateSystemBus::recordedCalls(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    QList<QVariantList> calls;
    const QDBusArgument array = reply.arguments().first().value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        qulonglong timestamp = 0;
        QVariantList args;
        array.beginStructure();
        array >> timestamp >> args;
        array.endStructure();
        calls.append(args);
    }
    array.endArray();
    return calls;
}

// False when the mock gave an error or no answer, for instance for a wrong path; the earlier calls
// may then still be recorded.
bool PrivateSystemBus::clearCalls(const QString& service, const QString& path) const {
    return mock(service, path, QStringLiteral("ClearCalls")).type() == QDBusMessage::ReplyMessage;
}

bool PrivateSystemBus::addMethod(const QString& service, const QString& path,
                                 const QString& interface, const QString& name,
                                 const QString& inSignature, const QString& outSignature,
                                 const QString& code) const {
    return mock(service, path, QStringLiteral("AddMethod"),
                {interface, name, inSignature, outSignature, code})
               .type() == QDBusMessage::ReplyMessage;
}

}  // namespace testsupport
