// What one watch tick costs on the NetworkManager backend, for 1, 16 and 256 lines of
// Dialsentry.dat, beside one run of the command a script would use to ask the same question each
// second: nmcli -t -f NAME connection show --active.
//
// Both ask python3-dbusmock's NetworkManager on a private bus that this program starts and stops
// itself; the real system bus is never used. One connection, "Casa", is active and authorized
// by the file's last line, so a tick reads every line and hangs up nothing.
//
// Counters, per tick or per nmcli run:
//   cpu_us       user + system CPU time: of this process (all its threads) for the tick, of the
//                finished nmcli child for nmcli (getrusage RUSAGE_SELF / RUSAGE_CHILDREN)
//   round_trips  D-Bus method calls sent, each answered, as dbus-monitor sees them on the bus
// The service's own CPU time is left out of both: the mock is Python, not NetworkManager.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>

#include "platform/linux/logind_power.h"
#include "platform/linux/nm_remote_access.h"
#include "platform/linux/qt_cursor.h"
#include "platform/linux/qt_shell.h"
#include "shell/frm_main.h"
#include "support/private_system_bus.h"

extern char** environ;

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const char* const kNmcli[] = {"nmcli",      "-t",   "-f",       "NAME",
                              "connection", "show", "--active", nullptr};

double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Counts the method calls on the bus through dbus-monitor, which writes them to a file so that
// this process spends nothing on them while it is measured. A call of our own to the bus daemon
// marks where a count ends: once the monitor shows it, it has shown every call before it.
class BusCallCounter {
  public:
    bool start(const QString& address, const QString& logPath) {
        log_.setFileName(logPath);
        monitor_.setStandardOutputFile(logPath);
        monitor_.start(QStringLiteral("dbus-monitor"),
                       {QStringLiteral("--address"), address, QStringLiteral("--profile")});
        if (!monitor_.waitForStarted(5000) || !log_.open(QIODevice::ReadOnly)) return false;
        QThread::msleep(300);  // until it has become a monitor
        return take() >= 0;
    }

    // The calls since the last take(), or -1 when the monitor fell silent.
    long take() {
        const QDBusMessage marker = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
        QDBusConnection::systemBus().call(marker, QDBus::Block, 5000);
        long calls = 0;
        QByteArray pending;
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            pending += log_.readAll();
            qsizetype end = 0;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(end);
                pending.remove(0, end + 1);
                if (!line.startsWith("mc\t")) continue;
                if (line.endsWith("\tGetId")) return calls;
                ++calls;
            }
            QThread::msleep(5);
        }
        return -1;
    }

    ~BusCallCounter() {
        monitor_.kill();
        monitor_.waitForFinished(2000);
    }

  private:
    QProcess monitor_;
    QFile log_;
};

// The private bus with the mock, and the program's window on the NetworkManager backend.
struct Stage {
    testsupport::PrivateSystemBus bus;
    QTemporaryDir folder;
    BusCallCounter calls;
    std::unique_ptr<platform::linux_backend::NmRemoteAccess> ras;
    std::unique_ptr<platform::linux_backend::LogindPower> power;
    platform::linux_backend::QtShell shell;
    platform::linux_backend::QtCursor cursor;
    std::unique_ptr<frmMain> form;

    QString authorizedFile() const { return folder.filePath(QStringLiteral("Dialsentry.dat")); }
};

Stage* stage = nullptr;

QDBusMessage callManager(const QString& path, const QString& interface, const QString& method,
                         const QVariantList& arguments) {
    return stage->bus.call(kService, path, interface, method, arguments);
}

QString objectPathOf(const QDBusMessage& reply) {
    return reply.arguments().value(0).value<QDBusObjectPath>().path();
}

bool connectCasa() {
    const QString device = QStringLiteral("/org/freedesktop/NetworkManager/Devices/eth0");
    callManager(kManagerPath, QStringLiteral("org.freedesktop.DBus.Mock"),
                QStringLiteral("AddEthernetDevice"),
                {QStringLiteral("eth0"), QStringLiteral("eth0"), QVariant::fromValue(qint32{100})});
    QMap<QString, QVariantMap> settings;
    settings[QStringLiteral("connection")] = {
        {QStringLiteral("id"), QStringLiteral("Casa")},
        {QStringLiteral("type"), QStringLiteral("802-3-ethernet")}};
    QDBusArgument argument;
    argument << settings;
    const QString profile =
        objectPathOf(callManager(QStringLiteral("/org/freedesktop/NetworkManager/Settings"),
                                 QStringLiteral("org.freedesktop.NetworkManager.Settings"),
                                 QStringLiteral("AddConnection"), {QVariant::fromValue(argument)}));
    const QString active =
        objectPathOf(callManager(kManagerPath, QStringLiteral("org.freedesktop.NetworkManager"),
                                 QStringLiteral("ActivateConnection"),
                                 {QVariant::fromValue(QDBusObjectPath(profile)),
                                  QVariant::fromValue(QDBusObjectPath(device)),
                                  QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))}));
    return !active.isEmpty();
}

bool setUpStage() {
    QString error;
    if (!stage->bus.start(&error) || !stage->bus.isSystemBus(&error)) {
        std::fprintf(stderr, "private bus: %s\n", qPrintable(error));
        return false;
    }
    // The mock logs every call; into a file, so that it never waits on a full pipe.
    const QString log = stage->folder.filePath(QStringLiteral("mock.log"));
    if (stage->bus
            .startTemplate(QStringLiteral("networkmanager"), {QStringLiteral("-l"), log}, &error)
            .isEmpty() ||
        !connectCasa()) {
        std::fprintf(stderr, "NetworkManager mock: %s\n", qPrintable(error));
        return false;
    }
    if (!stage->calls.start(stage->bus.address(),
                            stage->folder.filePath(QStringLiteral("monitor.log")))) {
        std::fprintf(stderr, "dbus-monitor did not start\n");
        return false;
    }

    stage->ras =
        std::make_unique<platform::linux_backend::NmRemoteAccess>(QDBusConnection::systemBus());
    stage->power =
        std::make_unique<platform::linux_backend::LogindPower>(QDBusConnection::systemBus());
    platform::FormsRuntime runtime = platform::FormsRuntime::standard();
    runtime.appPath = [] { return stage->folder.path(); };
    runtime.userDataPath = [] { return stage->folder.path(); };
    runtime.msgBox = [](const QString& prompt) {
        std::fprintf(stderr, "%s\n", qPrintable(prompt));
    };
    stage->form = std::make_unique<frmMain>(
        frmMain::Services{*stage->ras, *stage->power, stage->shell, stage->cursor, runtime});
    stage->form->Form_Load();
    return true;
}

// The active connection's name on the last of `lines` lines.
bool writeAuthorizedFile(std::int64_t lines) {
    QFile file(stage->authorizedFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    for (std::int64_t i = 1; i < lines; ++i)
        file.write(QByteArray("Profilo ") + QByteArray::number(i) + "\r\n");
    file.write("Casa\r\n");
    return true;
}

int runNmcli() {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, kNmcli[0], &actions, nullptr, const_cast<char* const*>(kNmcli),
                     environ) == 0) {
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

// nmcli must really be asking the mock before its runs are worth timing.
bool nmcliSeesTheMock() {
    QProcess nmcli;
    QStringList arguments;
    for (int i = 1; kNmcli[i] != nullptr; ++i) arguments << QString::fromLatin1(kNmcli[i]);
    nmcli.start(QString::fromLatin1(kNmcli[0]), arguments);
    return nmcli.waitForFinished(10000) && nmcli.exitCode() == 0 &&
           nmcli.readAllStandardOutput() == "Casa\n";
}

void reportPerRun(benchmark::State& state, double cpu, long calls) {
    using benchmark::Counter;
    state.counters["cpu_us"] = Counter(cpu * 1e6, Counter::kAvgIterations);
    state.counters["round_trips"] = Counter(double(calls), Counter::kAvgIterations);
}

void BM_WatchTick(benchmark::State& state) {
    frmMain& frm = *stage->form;
    if (!writeAuthorizedFile(state.range(0))) return state.SkipWithError("cannot write the file");
    frm.tmrConn_Timer();
    if (frm.lblConn->text() != QStringLiteral("Connessione attiva: Casa")) {
        return state.SkipWithError("the tick does not see Casa as authorized");
    }
    stage->calls.take();
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    for (auto _ : state) frm.tmrConn_Timer();
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    reportPerRun(state, cpu, stage->calls.take());
}
BENCHMARK(BM_WatchTick)->ArgName("lines")->Arg(1)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_Nmcli(benchmark::State& state) {
    if (!nmcliSeesTheMock()) return state.SkipWithError("nmcli does not answer Casa from the mock");
    stage->calls.take();
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    for (auto _ : state) {
        if (runNmcli() != 0) return state.SkipWithError("nmcli failed");
    }
    const double cpu = cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    reportPerRun(state, cpu, stage->calls.take());
}
BENCHMARK(BM_Nmcli)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Stage ownStage;
    stage = &ownStage;
    if (!setUpStage()) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ownStage.form.reset();
    return 0;
}
