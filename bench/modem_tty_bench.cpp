// SPDX-License-Identifier: MIT
// What finding the holders of a modem's port costs on this machine's /proc, with a
// pseudo-terminal named as the port and one stand-in program holding it: a look into every
// process's descriptors, as at the start and after each open or close of a port, and a listing
// between the port's events, which looks at the holders it knows alone.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>

#include "bench/statistics.h"
#include "platform/linux/modem_port_holders.h"
#include "platform/modem_port.h"

namespace {

using platform::linux_backend::ModemPortHolders;
using platform::linux_backend::ModemPorts;

struct HeldPort {
    HeldPort() {
        const std::filesystem::path root = folder.path().toStdString();
        for (const char* place : {"class/tty", "udev/data"})
            std::filesystem::create_directories(root / place);
        ModemPorts ports({root / "class/tty", root / "udev/data", "/dev"});
        ports.setNamedPorts({port.node()});
        holders = std::make_unique<ModemPortHolders>(std::move(ports));
        holder = port.startHolder(testsupport::standInHolder(QStringLiteral("minicom")),
                                  {QStringLiteral("minicom")}, "AT\r");
    }

    QTemporaryDir folder;
    testsupport::ModemPort port;
    std::unique_ptr<ModemPortHolders> holders;
    std::unique_ptr<support::StandInProcess> holder;
};

double processCount() {
    return static_cast<double>(QDir(QStringLiteral("/proc"))
                                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                                   .filter(QRegularExpression(QStringLiteral("^[0-9]+$")))
                                   .size());
}

// Naming the port again sends the listing into every process, as an event on the port does.
void BM_EveryProcess(benchmark::State& state) {
    HeldPort held;
    if (!held.holder) return state.SkipWithError("no stand-in holds the port");
    for (auto _ : state) {
        held.holders->setNamedPorts({held.port.node()});
        const auto holders = held.holders->list();
        if (!holders || holders->size() != 1) return state.SkipWithError("the holder is not found");
    }
    state.counters["processes"] = processCount();
}
BENCHMARK(BM_EveryProcess)->Apply(bench::withMinMax)->Unit(benchmark::kMicrosecond);

void BM_BetweenEvents(benchmark::State& state) {
    HeldPort held;
    if (!held.holder) return state.SkipWithError("no stand-in holds the port");
    static_cast<void>(held.holders->list());
    const std::size_t scans = held.holders->fullScans();
    for (auto _ : state) {
        const auto holders = held.holders->list();
        if (!holders || holders->size() != 1) return state.SkipWithError("the holder is not found");
    }
    if (held.holders->fullScans() != scans)
        state.SkipWithError("a listing between events looked into every process");
    state.counters["processes"] = processCount();
}
BENCHMARK(BM_BetweenEvents)->Apply(bench::withMinMax)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
