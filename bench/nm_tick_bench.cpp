// SPDX-License-Identifier: MIT
// The guard (guard::Watch) on the NetworkManager backend, against python3-dbusmock's
// NetworkManager on a private bus that this program starts and stops itself; the real system bus
// is never used.
//
//   BM_WatchTick  one tick with 1, 16 and 256 lines of Dialsentry.dat. One Remote Access
//                 connection, "Casa", is active and authorized by the file's last line, so the
//                 tick reads every line and hangs up nothing. Events run during it.
//   BM_Nmcli      one run of the command a script would run each second to ask the same:
//                 nmcli -t -f NAME connection show --active
//   BM_Reaction   an unauthorized profile is activated on the service; the time until the guard
//                 calls DeactivateConnection for it. No tick is involved: the guard acts on the
//                 service's change signal, as the program does.
//
// Counters of the tick and of nmcli, per tick or per run:
//   cpu_us       user + system CPU time: of this process (all its threads, QtDBus's own
//                included) for the tick, of the finished nmcli child for nmcli
//                (getrusage RUSAGE_SELF / RUSAGE_CHILDREN)
//   round_trips  D-Bus method calls sent, each answered, as dbus-monitor sees them on the bus
// The service's own CPU time is left out of both: the mock is Python, not NetworkManager.
// When both ran, the ratio of nmcli's CPU to the 16-line tick's is printed at the end, over the
// repetitions taken side by side (--benchmark_repetitions=N with
// --benchmark_enable_random_interleaving=true runs them in turns).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "bench/statistics.h"
#include "doubles/forwarding_remote_access.h"
#include "doubles/watch_harness.h"
#include "platform/linux/nm_dbus_names.h"
#include "platform/linux/nm_remote_access.h"
#include "platform/network_manager_mock_names.h"
#include "support/private_system_bus.h"

extern char** environ;

namespace {

namespace nm = platform::linux_backend::nm;
using nm_mock::kMockInterface;
const QString kCasaActive = QStringLiteral("Connessione attiva: Casa");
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

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Lets the program take in every change signal the service has sent so far: a round trip on the
// program's own connection comes back after them, then the events deliver them.
void settle() {
    QDBusConnection::systemBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
    QCoreApplication::processEvents();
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

// The service as the guard sees it, with the moments of the guard's hang-ups taken on the way:
// when it asks for one (the DeactivateConnection goes out) and when the service has answered.
class HangUpClock final : public doubles::ForwardingRemoteAccess {
  public:
    using ForwardingRemoteAccess::ForwardingRemoteAccess;

    std::uint32_t RasHangUpA(platform::RasHandle connection) override {
        if (!sent) sent = clock.nsecsElapsed();
        const std::uint32_t result = ForwardingRemoteAccess::RasHangUpA(connection);
        if (!answered) answered = clock.nsecsElapsed();
        if (hungUp) hungUp();
        return result;
    }

    void restart() {
        sent.reset();
        answered.reset();
        clock.start();
    }

    QElapsedTimer clock;
    std::optional<qint64> sent;      // ns since restart()
    std::optional<qint64> answered;  // ns since restart()
    std::function<void()> hungUp;
};

// The private bus with the mock, and the guard on the NetworkManager backend, set up as the
// program sets it up: the snapshot taken, new connections checked at once.
struct Stage {
    testsupport::PrivateSystemBus bus;
    QTemporaryDir folder;
    BusCallCounter calls;
    std::optional<platform::linux_backend::NmRemoteAccess> ras;
    std::optional<HangUpClock> clock;
    doubles::WatchHarness harness;
    QString casaProfile;
    QString casaActive;
    QString intruderProfile;
};

Stage* stage = nullptr;

QDBusMessage callService(const QString& path, const QString& interface, const QString& method,
                         const QVariantList& arguments) {
    return stage->bus.call(nm::kService, path, interface, method, arguments);
}

QString objectPathOf(const QDBusMessage& reply) {
    return reply.arguments().value(0).value<QDBusObjectPath>().path();
}

// A mobile-broadband profile: a Remote Access connection the guard judges.
QString addProfile(const QString& id) {
    QMap<QString, QVariantMap> settings;
    settings[QStringLiteral("connection")] = {{QStringLiteral("id"), id},
                                              {QStringLiteral("type"), QStringLiteral("gsm")}};
    QDBusArgument argument;
    argument << settings;
    return objectPathOf(callService(nm::kSettingsPath, nm::kSettingsInterface,
                                    nm_mock::kAddConnection, {QVariant::fromValue(argument)}));
}

QDBusMessage activation(const QString& profile) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        nm::kService, nm::kManagerPath, nm::kManagerInterface, nm_mock::kActivateConnection);
    message << QVariant::fromValue(QDBusObjectPath(profile))
            << QVariant::fromValue(QDBusObjectPath(nm_mock::kDevicePath))
            << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")));
    return message;
}

QString activate(const QString& profile) {
    return objectPathOf(stage->bus.connection().call(activation(profile), QDBus::Block, 5000));
}

// As another program would: the mock drops the connection without a DeactivateConnection.
void dropActive(const QString& active) {
    callService(nm::kManagerPath, kMockInterface, nm_mock::kRemoveActiveConnection,
                {nm_mock::kDevicePath, active});
}

bool setUpStage() {
    QString error;
    if (!stage->bus.start(&error) || !stage->bus.isSystemBus(&error)) {
        std::fprintf(stderr, "private bus: %s\n", qPrintable(error));
        return false;
    }
    // The mock logs every call; into a file, so that it never waits on a full pipe.
    const QString log = stage->folder.filePath(QStringLiteral("mock.log"));
    if (stage->bus.startTemplate(nm_mock::kTemplate, {QStringLiteral("-l"), log}, &error)
            .isEmpty()) {
        std::fprintf(stderr, "NetworkManager mock: %s\n", qPrintable(error));
        return false;
    }
    // Without a device the mock removes nothing on DeactivateConnection.
    callService(nm::kManagerPath, kMockInterface, nm_mock::kAddEthernetDevice,
                {nm_mock::kDevice, nm_mock::kDevice, QVariant::fromValue(qint32{100})});
    stage->casaProfile = addProfile(QStringLiteral("Casa"));
    stage->casaActive = activate(stage->casaProfile);
    if (stage->casaActive.isEmpty()) {
        std::fprintf(stderr, "the mock did not activate Casa\n");
        return false;
    }
    if (!stage->calls.start(stage->bus.address(),
                            stage->folder.filePath(QStringLiteral("monitor.log")))) {
        std::fprintf(stderr, "dbus-monitor did not start\n");
        return false;
    }

    stage->ras.emplace(QDBusConnection::systemBus());
    stage->clock.emplace(*stage->ras);
    stage->harness.remoteAccess = &*stage->clock;
    stage->harness.onDoEvents = [] { QCoreApplication::processEvents(); };
    stage->harness.load().checkNewConnections();
    // Made after the snapshot: no line of the file authorizes it.
    stage->intruderProfile = addProfile(QStringLiteral("Intruso"));
    settle();
    return !stage->intruderProfile.isEmpty();
}

// The active connection's name on the last of `lines` lines.
bool writeAuthorizedFile(std::int64_t lines) {
    QFile file(stage->harness.appFile());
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
    guard::Watch& watch = *stage->harness.watch;
    if (!writeAuthorizedFile(state.range(0))) return state.SkipWithError("cannot write the file");
    settle();
    watch.tmrConn_Timer();
    if (stage->harness.status != kCasaActive || !stage->harness.hangUps.empty()) {
        return state.SkipWithError("the tick does not see Casa as authorized");
    }
    stage->calls.take();
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    for (auto _ : state) watch.tmrConn_Timer();
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    reportPerRun(state, cpu, stage->calls.take());
}
BENCHMARK(BM_WatchTick)
    ->Apply(bench::withMinMax)
    ->ArgName("lines")
    ->Arg(1)
    ->Arg(16)
    ->Arg(256)
    ->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_Nmcli)->Apply(bench::withMinMax)->Unit(benchmark::kMillisecond);

// Each iteration activates "Intruso" and runs events until the guard has hung it up, then lets
// the guard see it gone. Casa is taken down for the run, since a hang-up takes down every Remote
// Access connection, and brought back after it. Iteration time: activation to
// DeactivateConnection sent; the counters give the spread over the iterations, and
// answered_median_ms the time until the service had answered it.
void BM_Reaction(benchmark::State& state) {
    HangUpClock& clock = *stage->clock;
    dropActive(stage->casaActive);
    settle();
    std::vector<double> sentMs;
    std::vector<double> answeredMs;
    for (auto _ : state) {
        QEventLoop loop;
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
        clock.hungUp = [&loop] { loop.quit(); };
        clock.restart();
        const QDBusPendingCall activated =
            stage->bus.connection().asyncCall(activation(stage->intruderProfile));
        giveUp.start(5000);
        loop.exec();
        clock.hungUp = nullptr;
        if (!clock.sent) return state.SkipWithError("the guard did not hang up the intruder");
        sentMs.push_back(double(*clock.sent) / 1e6);
        answeredMs.push_back(double(*clock.answered) / 1e6);
        state.SetIterationTime(double(*clock.sent) / 1e9);
        QDBusPendingCall(activated).waitForFinished();
        settle();
    }
    stage->casaActive = activate(stage->casaProfile);
    settle();
    stage->harness.hangUps.clear();
    state.counters["min_ms"] = *std::min_element(sentMs.begin(), sentMs.end());
    state.counters["median_ms"] = median(sentMs);
    state.counters["max_ms"] = *std::max_element(sentMs.begin(), sentMs.end());
    state.counters["answered_median_ms"] = median(answeredMs);
}
BENCHMARK(BM_Reaction)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

// The console's report, which also keeps the CPU per run of each measured repetition of the
// 16-line tick and of nmcli, and prints how many ticks one nmcli run costs: repetition i of one
// paired with repetition i of the other.
class RatioReporter final : public benchmark::ConsoleReporter {
  public:
    RatioReporter() : ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto cpu = run.counters.find("cpu_us");
            if (run.run_type != Run::RT_Iteration || run.error_occurred ||
                cpu == run.counters.end()) {
                continue;
            }
            if (run.benchmark_name() == "BM_WatchTick/lines:16") tickCpu_.push_back(cpu->second);
            if (run.benchmark_name() == "BM_Nmcli") nmcliCpu_.push_back(cpu->second);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatio() const {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < std::min(tickCpu_.size(), nmcliCpu_.size()); ++i)
            ratios.push_back(nmcliCpu_[i] / tickCpu_[i]);
        if (ratios.empty()) return;
        std::printf(
            "CPU of one nmcli run / one 16-line tick, %zu pairs: min %.0f, median %.0f, "
            "max %.0f\n",
            ratios.size(), *std::min_element(ratios.begin(), ratios.end()), median(ratios),
            *std::max_element(ratios.begin(), ratios.end()));
    }

  private:
    std::vector<double> tickCpu_;
    std::vector<double> nmcliCpu_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);
    Stage ownStage;
    stage = &ownStage;
    if (!setUpStage()) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.printRatio();
    return 0;
}
