// SPDX-License-Identifier: MIT
// What one check of the guard (guard::Watch, as its tick runs it) costs: on the in-memory Remote
// Access double by lines of Dialsentry.dat and active connections, on the pppd backend over a
// private process folder like a desktop's, over the largest file the guard reads, and what one
// listing of this machine's real /proc costs. Pending events run during every check, as in the
// program: the runtime's "let pending events run" is QCoreApplication::processEvents here too.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <iterator>
#include <string>

#include "bench/statistics.h"
#include "doubles/forwarding_remote_access.h"
#include "doubles/watch_harness.h"
#include "guard/authorized_file_reader.h"
#include "platform/linux/ppp_remote_access.h"

namespace {

const QString kIspActive = QStringLiteral("Connessione attiva: isp");
const QString kNoConnection = QStringLiteral("Nessuna connessione attiva");
const QString kInterrupted = QStringLiteral("CONNESSIONE INTERROTTA!");

void letEventsRun() {
    QCoreApplication::processEvents();
}

// Dialsentry.dat with `lines` lines, "peer 1", "peer 2", ... and "isp" last, so that the name
// of the first active connection is only found at the end.
bool writeAuthorizedFile(const QString& path, std::int64_t lines) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    for (std::int64_t i = 1; i < lines; ++i)
        file.write(QByteArray("peer ") + QByteArray::number(i) + "\r\n");
    return file.write("isp\r\n") == 5;
}

// A Remote Access service that counts the listings it passes on: one check must ask once.
class CountedListings final : public doubles::ForwardingRemoteAccess {
  public:
    using ForwardingRemoteAccess::ForwardingRemoteAccess;

    std::uint32_t RasEnumConnectionsA(platform::RasConnA* connections, std::uint32_t* sizeInBytes,
                                      std::uint32_t* connectionCount) override {
        ++listings;
        return ForwardingRemoteAccess::RasEnumConnectionsA(connections, sizeInBytes,
                                                           connectionCount);
    }

    long listings = 0;
};

// The double with `active` connections, all of them lines of the file: "isp" first, then the
// names of the lines just before the last.
void BM_TickOnTheDouble(benchmark::State& state) {
    const std::int64_t lines = state.range(0);
    const std::int64_t active = state.range(1);
    doubles::WatchHarness harness;
    harness.ras.entries = {"isp"};
    harness.onDoEvents = letEventsRun;
    guard::Watch& watch = harness.load();
    if (!writeAuthorizedFile(harness.appFile(), lines))
        return state.SkipWithError("cannot write Dialsentry.dat");
    for (std::int64_t i = 0; i < active; ++i) {
        harness.ras.connections.push_back(
            {static_cast<platform::RasHandle>(i + 1),
             i == 0 ? std::string("isp") : "peer " + std::to_string(lines - i)});
    }
    const int eventRunsBefore = harness.doEventsCalls;
    std::size_t listings = 0;
    for (auto _ : state) {
        watch.tmrConn_Timer();
        listings += harness.ras.count(doubles::FakeRemoteAccess::Kind::EnumConnections);
        harness.ras.calls.clear();
    }
    if (harness.status != (active > 0 ? kIspActive : kNoConnection) || !harness.hangUps.empty())
        return state.SkipWithError("the tick did not see the connections as authorized");
    using benchmark::Counter;
    state.counters["listings"] = Counter(double(listings), Counter::kAvgIterations);
    state.counters["event_runs"] =
        Counter(double(harness.doEventsCalls - eventRunsBefore), Counter::kAvgIterations);
    state.SetComplexityN(lines);
}
BENCHMARK(BM_TickOnTheDouble)
    ->ArgNames({"lines", "active"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (const std::int64_t lines : {1, 16, 256, 10000}) {
            for (const std::int64_t active : {0, 1, 16}) {
                if (active <= lines) b->Args({lines, active});
            }
        }
    })
    ->Apply(bench::withMinMax)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickOnTheDouble)
    ->Name("BM_TickOnTheDouble_growth")
    ->ArgNames({"lines", "active"})
    ->ArgsProduct({benchmark::CreateRange(64, 16384, 4), {1}})
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

// A process folder like a desktop's: 250 processes with the comm, status, cmdline and stat
// files of /proc, of an ordinary user, and one of them `pppd call isp` running as root.
class DesktopProcFolder {
  public:
    static constexpr int kProcesses = 250;
    static constexpr int kPppdPid = 1200;

    DesktopProcFolder() {
        QDir().mkpath(peers());
        QFile(peers() + QStringLiteral("/isp")).open(QIODevice::WriteOnly);
        const char* const names[] = {"systemd",
                                     "bash",
                                     "Xorg",
                                     "pipewire",
                                     "gnome-shell",
                                     "firefox",
                                     "kworker/0:1-events",
                                     "dbus-daemon"};
        for (int i = 0; i < kProcesses; ++i) {
            const int pid = 1000 + i;
            if (pid == kPppdPid) {
                addProcess(pid, "pppd", 0, QByteArray("/usr/sbin/pppd\0call\0isp\0", 24));
            } else {
                const QByteArray name = names[i % std::size(names)];
                addProcess(pid, name, 1000, "/usr/bin/" + name + QByteArray("\0--flag\0", 8));
            }
        }
    }

    QString peers() const { return folder_.filePath(QStringLiteral("peers")); }
    QString proc() const { return folder_.filePath(QStringLiteral("proc")); }

  private:
    void addProcess(int pid, const QByteArray& name, int uid, const QByteArray& cmdline) {
        const QString dir = proc() + QLatin1Char('/') + QString::number(pid);
        QDir().mkpath(dir);
        const QByteArray ids = QByteArray::number(uid);
        write(dir + QStringLiteral("/comm"), name + '\n');
        write(dir + QStringLiteral("/cmdline"), cmdline);
        write(dir + QStringLiteral("/stat"),
              QByteArray::number(pid) + " (" + name +
                  ") S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 4242 0 0\n");
        // The lines before and after Uid as the kernel writes them, for a status of real size.
        QByteArray status = "Name:\t" + name + "\nUmask:\t0022\nState:\tS (sleeping)\nTgid:\t" +
                            QByteArray::number(pid) + "\nNgid:\t0\nPid:\t" +
                            QByteArray::number(pid) + "\nPPid:\t1\nTracerPid:\t0\nUid:\t" + ids +
                            '\t' + ids + '\t' + ids + '\t' + ids + "\nGid:\t" + ids + '\t' + ids +
                            '\t' + ids + '\t' + ids + '\n';
        for (int line = 0; line < 45; ++line)
            status += "Field" + QByteArray::number(line) + ":\t0 kB\n";
        write(dir + QStringLiteral("/status"), status);
    }

    static void write(const QString& path, const QByteArray& content) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
    }

    QTemporaryDir folder_;
};

void BM_TickOnPppd(benchmark::State& state) {
    const DesktopProcFolder desktop;
    platform::linux_backend::PppRemoteAccess pppd(desktop.peers().toStdString(),
                                                  desktop.proc().toStdString());
    CountedListings counted(pppd);
    doubles::WatchHarness harness;
    harness.remoteAccess = &counted;
    harness.onDoEvents = letEventsRun;
    guard::Watch& watch = harness.load();
    if (!writeAuthorizedFile(harness.appFile(), state.range(0)))
        return state.SkipWithError("cannot write Dialsentry.dat");
    counted.listings = 0;
    for (auto _ : state) watch.tmrConn_Timer();
    if (harness.status != kIspActive || !harness.hangUps.empty())
        return state.SkipWithError("the pppd stand-in was not seen as the authorized connection");
    state.counters["scans"] =
        benchmark::Counter(double(counted.listings), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TickOnPppd)
    ->Apply(bench::withMinMax)
    ->ArgName("lines")
    ->Arg(1)
    ->Arg(16)
    ->Arg(256)
    ->Unit(benchmark::kMicrosecond);

// One listing of the active connections on this machine's real /proc, read only: nothing is hung
// up here. Every call is a scan of every process, but as root in the machine's own namespaces,
// where the kernel's process events spare the scan while no process changes: run it under
// `unshare --pid --fork --mount-proc` to measure the scan there.
void BM_QueryRealProc(benchmark::State& state) {
    platform::linux_backend::PppRemoteAccess pppd("/nonexistent", "/proc");
    platform::RecordBuffer<platform::RasConnA> records;
    const auto list = [&pppd](platform::RasConnA* r, std::uint32_t* size, std::uint32_t* count) {
        return pppd.RasEnumConnectionsA(r, size, count);
    };
    for (auto _ : state) {
        if (records.enumerate(list) != platform::kRasSuccess)
            return state.SkipWithError("the listing failed");
    }
    state.counters["processes"] =
        static_cast<double>(QDir(QStringLiteral("/proc"))
                                .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                                .filter(QRegularExpression(QStringLiteral("^[0-9]+$")))
                                .size());
    state.counters["pppds"] = static_cast<double>(records.filled().size());
}
BENCHMARK(BM_QueryRealProc)->Apply(bench::withMinMax)->Unit(benchmark::kMicrosecond);

// The largest file the guard reads, 16 MiB of CR characters: 16 million empty lines, with one
// connection active. Case 0 is CRs only, so nothing authorizes the connection and the check
// hangs it up; in case 1 the last line is "isp", so every line must be read for the connection
// to pass. Reported per check: its time, and the longest stretch without events run, from the
// check's start to its end, which is how long the window could not answer: in wall time
// (longest_gap_ms), and in this thread's own CPU time (longest_gap_cpu_ms), which a busy machine
// that takes the core away does not stretch.
class GapClock {
  public:
    void start() {
        wall_.start();
        lastWall_ = 0;
        lastCpu_ = threadCpuNs();
        longestWall_ = longestCpu_ = 0;
    }
    // A stretch without events ends here: when events start to run, or the check ends.
    void stretchEnds() {
        longestWall_ = std::max(longestWall_, wall_.nsecsElapsed() - lastWall_);
        longestCpu_ = std::max(longestCpu_, threadCpuNs() - lastCpu_);
    }
    // Events have run: the next stretch starts here.
    void eventsRan() {
        lastWall_ = wall_.nsecsElapsed();
        lastCpu_ = threadCpuNs();
    }
    qint64 elapsedNs() const { return wall_.nsecsElapsed(); }
    qint64 longestWallNs() const { return longestWall_; }
    qint64 longestCpuNs() const { return longestCpu_; }

  private:
    static qint64 threadCpuNs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    QElapsedTimer wall_;
    qint64 lastWall_ = 0;
    qint64 lastCpu_ = 0;
    qint64 longestWall_ = 0;
    qint64 longestCpu_ = 0;
};

void BM_TickOnAHugeFile(benchmark::State& state) {
    const bool nameLast = state.range(0) == 1;
    doubles::WatchHarness harness;
    harness.ras.entries = {"isp"};
    guard::Watch& watch = harness.load();
    {
        QFile file(harness.appFile());
        const QByteArray last = nameLast ? QByteArray("isp\r\n") : QByteArray();
        const auto size = static_cast<qsizetype>(guard::AuthorizedFileReader::kMaxFileBytes);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(QByteArray(size - last.size(), '\r') + last) != size) {
            return state.SkipWithError("cannot write Dialsentry.dat");
        }
    }
    GapClock gaps;
    harness.onDoEvents = [&gaps] {
        gaps.stretchEnds();
        letEventsRun();
        gaps.eventsRan();
    };
    for (auto _ : state) {
        harness.ras.connections = {{1, "isp"}};
        harness.hangUps.clear();
        gaps.start();
        watch.tmrConn_Timer();
        gaps.stretchEnds();
        state.SetIterationTime(double(gaps.elapsedNs()) / 1e9);
        if (harness.hangUps.size() != (nameLast ? 0u : 1u) ||
            harness.status != (nameLast ? kIspActive : kInterrupted)) {
            return state.SkipWithError("the check did not read every line");
        }
    }
    state.counters["longest_gap_ms"] = double(gaps.longestWallNs()) / 1e6;
    state.counters["longest_gap_cpu_ms"] = double(gaps.longestCpuNs()) / 1e6;
}
BENCHMARK(BM_TickOnAHugeFile)
    ->Apply(bench::withMinMax)
    ->ArgName("name_last")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
