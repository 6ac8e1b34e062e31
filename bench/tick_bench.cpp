// CPU cost of one watch tick, on the in-memory service and on the pppd backend, by the number
// of lines in Dialsentry.dat and of active connections.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

#include "doubles/form_harness.h"
#include "platform/linux/ppp_remote_access.h"

namespace {

// Dialsentry.dat with `lines` names, the active connection's on the last line, so that every
// line is read and compared.
void writeAuthorizedFile(const QString& path, std::int64_t lines) {
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (std::int64_t i = 1; i < lines; ++i)
        file.write(QByteArray("peer ") + QByteArray::number(i) + "\r\n");
    file.write("isp\r\n");
}

void BM_TickOnTheDouble(benchmark::State& state) {
    doubles::FormHarness harness;
    harness.ras.entries = {"isp"};
    frmMain& form = harness.load();
    writeAuthorizedFile(harness.appFile(), state.range(0));
    for (std::int64_t i = 0; i < state.range(1); ++i) {
        harness.ras.connections.push_back({static_cast<platform::RasHandle>(i + 1),
                                           i == 0 ? "isp" : "other " + std::to_string(i)});
    }
    for (auto _ : state) {
        form.tmrConn_Timer();
        harness.ras.calls.clear();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TickOnTheDouble)
    ->ArgNames({"lines", "active"})
    ->ArgsProduct({{1, 16, 256, 10000}, {0, 1, 256}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickOnTheDouble)
    ->Name("BM_TickOnTheDouble_growth")
    ->ArgNames({"lines", "active"})
    ->ArgsProduct({benchmark::CreateRange(64, 16384, 4), {1}})
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

// A private process folder like a desktop's: 250 processes, one of them `pppd call isp`.
void BM_TickOnPppd(benchmark::State& state) {
    QTemporaryDir folder;
    const QString peers = folder.filePath("peers");
    const QString proc = folder.filePath("proc");
    QDir().mkpath(peers);
    QFile(peers + "/isp").open(QIODevice::WriteOnly);
    for (int pid = 100; pid < 350; ++pid) {
        const QString dir = proc + '/' + QString::number(pid);
        QDir().mkpath(dir);
        QFile cmdline(dir + "/cmdline");
        cmdline.open(QIODevice::WriteOnly);
        cmdline.write(pid == 200 ? QByteArray("/usr/sbin/pppd\0call\0isp\0", 24)
                                 : QByteArray("/usr/lib/some-daemon\0--flag\0", 28));
        QFile stat(dir + "/stat");
        stat.open(QIODevice::WriteOnly);
        stat.write(QByteArray::number(pid) +
                   " (x) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 4242 0 0\n");
    }
    platform::linux_backend::PppRemoteAccess pppd(peers.toStdString(), proc.toStdString());
    doubles::FormHarness harness;
    harness.remoteAccess = &pppd;
    frmMain& form = harness.load();
    writeAuthorizedFile(harness.appFile(), state.range(0));
    for (auto _ : state) {
        form.tmrConn_Timer();
        // Ticks are a second apart: let the backend's list age past its reuse window, untimed.
        state.PauseTiming();
        std::this_thread::sleep_for(platform::linux_backend::PppRemoteAccess::kListReuse +
                                    std::chrono::milliseconds(1));
        state.ResumeTiming();
    }
    if (form.lblConn->text() != QStringLiteral("Connessione attiva: isp")) {
        state.SkipWithError("the pppd stand-in was not seen as the active connection");
    }
}
BENCHMARK(BM_TickOnPppd)
    ->ArgName("lines")
    ->Arg(1)
    ->Arg(16)
    ->Arg(256)
    ->Unit(benchmark::kMicrosecond);

// One query of the active connections on this machine's real /proc: read only, and nothing is
// ever hung up here.
void BM_QueryRealProc(benchmark::State& state) {
    platform::linux_backend::PppRemoteAccess pppd("/nonexistent", "/proc");
    std::vector<platform::RasConnA> records(256);
    for (auto _ : state) {
        records[0].dwSize = sizeof(platform::RasConnA);
        std::uint32_t size = sizeof(platform::RasConnA) * 256;
        std::uint32_t count = 0;
        pppd.RasEnumConnectionsA(records.data(), &size, &count);
    }
    state.counters["processes"] =
        static_cast<double>(QDir("/proc")
                                .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                                .filter(QRegularExpression("^[0-9]+$"))
                                .size());
}
BENCHMARK(BM_QueryRealProc)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
