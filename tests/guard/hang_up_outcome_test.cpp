// SPDX-License-Identifier: MIT
// A hang-up is done when the connection is gone, not when it was asked for.
#include <gtest/gtest.h>

#include <QThread>
#include <chrono>

#include "doubles/watch_harness.h"

namespace {

using doubles::WatchHarness;
using Names = std::vector<std::string>;
using Handles = std::vector<platform::RasHandle>;
using namespace std::chrono_literals;

const QString kInterrupted = QStringLiteral("CONNESSIONE INTERROTTA!");
const QString kNotInterrupted = QStringLiteral("CONNESSIONE NON INTERROTTA!");
const QString kNone = QStringLiteral("Nessuna connessione attiva");

// A guard whose snapshot holds "isp"; the service takes every hang-up but ends nothing until the
// test says so, as a pppd that is slow to end or ignores SIGTERM.
class SlowToEnd : public ::testing::Test {
  protected:
    SlowToEnd() {
        harness.ras.entries = {"isp"};
        watch = &harness.load();
        harness.ras.hangUpEndsConnection = false;
        harness.ras.connections = {{3, "isp"}, {9, "rogue"}};
    }

    void end(platform::RasHandle handle) {
        std::erase_if(harness.ras.connections,
                      [handle](const platform::ActiveConnection& c) { return c.handle == handle; });
    }

    WatchHarness harness;
    guard::Watch* watch = nullptr;
};

TEST_F(SlowToEnd, NothingIsReportedHungUpWhileTheConnectionsAreStillListed) {
    watch->tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), (Handles{3, 9}));
    EXPECT_EQ(harness.status, kInterrupted);
    EXPECT_TRUE(harness.hangUps.empty());

    end(3);
    watch->tmrConn_Timer();  // the rogue is still there: asked again, still nothing told
    EXPECT_EQ(harness.ras.hungUp(), (Handles{3, 9, 9}));
    EXPECT_TRUE(harness.hangUps.empty());

    end(9);
    watch->tmrConn_Timer();
    ASSERT_EQ(harness.hangUps.size(), 1u);
    const guard::HangUpReport& report = harness.hangUps[0];
    EXPECT_EQ(report.unauthorized, Names{"rogue"});
    EXPECT_EQ(report.found, (Names{"isp", "rogue"}));
    EXPECT_EQ(report.hungUp, (Names{"isp", "rogue"}));
    EXPECT_TRUE(report.pending.empty());
    EXPECT_TRUE(report.interrupted());
    EXPECT_EQ(harness.status, kNone);
}

TEST_F(SlowToEnd, AConnectionThatOutstaysTheDeadlineIsNotHungUpAndIsAskedAgain) {
    watch->setHangUpDeadline(20ms);
    end(3);
    watch->tmrConn_Timer();
    EXPECT_TRUE(harness.hangUps.empty());

    QThread::msleep(30);
    watch->tmrConn_Timer();
    EXPECT_EQ(harness.status, kNotInterrupted);
    ASSERT_EQ(harness.hangUps.size(), 1u);
    EXPECT_FALSE(harness.hangUps[0].interrupted());
    EXPECT_EQ(harness.hangUps[0].failed,
              (std::vector<guard::HangUpFailure>{{"rogue", platform::kRasStillActive}}));

    watch->tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), (Handles{9, 9, 9}));
    EXPECT_EQ(harness.status, kNotInterrupted);

    end(9);
    watch->tmrConn_Timer();
    EXPECT_EQ(harness.status, kNone);
}

// A connection the service lets go of at once is told at once, as before.
TEST(HangUpOutcome, AConnectionGoneAtOnceIsToldInTheSameCheck) {
    WatchHarness harness;
    harness.ras.entries = {"isp"};
    guard::Watch& watch = harness.load();
    harness.ras.connections = {{9, "rogue"}};
    watch.tmrConn_Timer();
    ASSERT_EQ(harness.hangUps.size(), 1u);
    EXPECT_EQ(harness.hangUps[0].hungUp, Names{"rogue"});
}

// The run ends while a hang-up is under way: what was found and asked is told as it stands, the
// connection gone among those hung up, the other among those still ending; and told once.
TEST_F(SlowToEnd, AHangUpUnderWayAtTheEndIsToldAsItStands) {
    watch->tmrConn_Timer();
    end(3);
    watch->tmrConn_Timer();
    ASSERT_TRUE(harness.hangUps.empty());

    watch->tellHangUpsUnderWay();
    ASSERT_EQ(harness.hangUps.size(), 1u);
    const guard::HangUpReport& told = harness.hangUps[0];
    EXPECT_EQ(told.unauthorized, Names{"rogue"});
    EXPECT_EQ(told.found, (Names{"isp", "rogue"}));
    EXPECT_EQ(told.hungUp, Names{"isp"});
    EXPECT_EQ(told.pending, Names{"rogue"});
    EXPECT_TRUE(told.failed.empty());
    watch->tellHangUpsUnderWay();
    EXPECT_EQ(harness.hangUps.size(), 1u);
}

}  // namespace
