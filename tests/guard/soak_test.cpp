// SPDX-License-Identifier: MIT
// A long run of the watch on the in-memory service: 100,000 ticks while connections come and go,
// authorized and not, alone and in pairs. Every tick must do what it should, the guard must still
// work at the end, and the memory in use must not grow once the run has settled.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstddef>
#include <string>
#include <vector>

#include "doubles/watch_harness.h"
#include "support/memory_in_use.h"

namespace {

using doubles::WatchHarness;
using Handles = std::vector<platform::RasHandle>;

constexpr int kTicks = 100'000;
constexpr int kSettled = 10'000;
// A leak of one small block a tick, over the 90,000 ticks after the run has settled, is more
// than 1 MiB; caches that fill once stay far below this.
constexpr std::size_t kGrowthBound = 256 * 1024;

const std::vector<std::string> kAuthorized = {"isp", "Office", "casa mia"};

// One tick of the run: the connections listed when it starts, and what it must show and hang up.
struct Step {
    std::vector<platform::ActiveConnection> connections;
    std::string label;
    Handles hungUp;
};

// The run repeats a cycle of eight ticks; each cycle uses fresh handles and names.
Step stepOf(int tick) {
    const auto cycle = static_cast<platform::RasHandle>(tick / 8);
    const std::string authorized = kAuthorized[cycle % kAuthorized.size()];
    const std::string rogue = "rogue " + std::to_string(cycle);
    const platform::RasHandle a = cycle * 2 + 1;
    const platform::RasHandle b = cycle * 2 + 2;
    const std::string interrupted = "CONNESSIONE INTERROTTA!";
    const std::string none = "Nessuna connessione attiva";
    switch (tick % 8) {
        case 0:
            return {{}, none, {}};
        case 1:
            return {{{a, authorized}}, "Connessione attiva: " + authorized, {}};
        case 2:
            return {{{a, authorized}, {b, rogue}}, interrupted, {a, b}};
        case 3:
            return {{{b, rogue}}, interrupted, {b}};
        case 4:
            return {{}, none, {}};
        case 5:
            return {{{b, rogue}, {a, authorized}}, interrupted, {b, a}};
        case 6:
            return {{}, none, {}};
        default:
            return {{{b, authorized + " "}}, interrupted, {b}};
    }
}

class Soak : public ::testing::Test {
  protected:
    Soak() {
        harness.ras.entries = kAuthorized;
        harness.onDoEvents = [] { QCoreApplication::processEvents(); };
        watch = &harness.load();
    }

    // Runs one step; answers whether the tick did what it should.
    ::testing::AssertionResult run(const Step& step) {
        harness.ras.calls.clear();
        harness.hangUps.clear();  // the test's own record of reports, not the program's
        harness.ras.connections = step.connections;
        watch->tmrConn_Timer();
        const std::string label = harness.status.toStdString();
        if (label != step.label || harness.ras.hungUp() != step.hungUp) {
            return ::testing::AssertionFailure() << "shown \"" << label << "\", hung up "
                                                 << ::testing::PrintToString(harness.ras.hungUp());
        }
        return ::testing::AssertionSuccess();
    }

    WatchHarness harness;
    guard::Watch* watch = nullptr;
};

TEST_F(Soak, AHundredThousandTicksGuardAsTheFirstAndHoldNoMoreMemory) {
    std::size_t settled = 0;
    for (int tick = 0; tick < kTicks; ++tick) {
        if (tick == kSettled) settled = testsupport::bytesInUse();
        ASSERT_TRUE(run(stepOf(tick))) << "tick " << tick;
    }
    const std::size_t end = testsupport::bytesInUse();
    EXPECT_LE(end, settled + kGrowthBound) << "in use after " << kSettled << " ticks: " << settled
                                           << " bytes, after " << kTicks << ": " << end;

    // Still guarding: the list on disk is read as on the first tick.
    EXPECT_TRUE(run({{{1, "Office"}}, "Connessione attiva: Office", {}}));
    EXPECT_TRUE(run({{{2, "rogue"}}, "CONNESSIONE INTERROTTA!", {2}}));
    EXPECT_TRUE(harness.messages.isEmpty());
    EXPECT_TRUE(harness.notSaved.isEmpty());
}

}  // namespace
