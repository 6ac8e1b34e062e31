// SPDX-License-Identifier: MIT
// The watch started to check on change: it checks when the service or the list's folder reports
// a change, and by itself only while something is seen only by asking. The checks of an interval
// are made 10 ms apart here, so that a watch that made them would make many in a test's moment.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <chrono>

#include "doubles/watch_harness.h"

namespace {

using doubles::FakeRemoteAccess;
using doubles::WatchHarness;
using Kind = FakeRemoteAccess::Kind;
using CheckMode = guard::Watch::CheckMode;
using namespace std::chrono_literals;

// A watch on the phonebook isp and Office, started as a service starts it, with Office up.
class WatchOnChange : public ::testing::Test {
  protected:
    void start(bool tellsEveryChange) {
        harness.ras.entries = {"isp", "Office"};
        harness.ras.connections = {{5, "Office"}};
        harness.ras.tellsEveryChangeAnswer = tellsEveryChange;
        watch = &harness.create();
        watch->setCheckInterval(10ms);
        watch->start(CheckMode::OnChange);
        watch->tmrConn_Timer();
        harness.ras.calls.clear();
    }
    std::size_t checksWithin(std::chrono::milliseconds wait) {
        const std::size_t before = harness.ras.count(Kind::EnumConnections);
        QTest::qWait(static_cast<int>(wait.count()));
        return harness.ras.count(Kind::EnumConnections) - before;
    }

    WatchHarness harness;
    guard::Watch* watch = nullptr;
};

TEST_F(WatchOnChange, AServiceThatTellsEveryChangeIsCheckedOnlyWhenItTells) {
    start(true);
    EXPECT_EQ(watch->checkMode(), CheckMode::OnChange);
    EXPECT_EQ(checksWithin(300ms), 0u);

    harness.ras.connections.push_back({6, "Intruso"});
    harness.ras.connectionNotification();
    EXPECT_EQ(harness.ras.hungUp(), (std::vector<platform::RasHandle>{5, 6}));
    EXPECT_EQ(harness.hangUps.size(), 1u);
    EXPECT_EQ(checksWithin(300ms), 0u);
}

TEST_F(WatchOnChange, AServiceThatCannotTellEveryChangeIsCheckedEveryInterval) {
    start(false);
    EXPECT_EQ(watch->checkMode(), CheckMode::EverySecond);
    EXPECT_GT(checksWithin(300ms), 2u);
}

// A hang-up is over once the service no longer lists the connection, which it may not tell.
TEST_F(WatchOnChange, AHangUpUnderWayIsLookedAtEveryIntervalUntilItIsOver) {
    start(true);
    harness.ras.hangUpEndsConnection = false;
    harness.ras.connections.push_back({6, "Intruso"});
    harness.ras.connectionNotification();
    ASSERT_TRUE(harness.hangUps.empty());
    EXPECT_GT(checksWithin(300ms), 2u);

    harness.ras.connections.clear();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !harness.hangUps.empty(); }, 5000));
    EXPECT_EQ(checksWithin(300ms), 0u);
}

// A hang-up the service refuses is asked again every interval, as no event would bring it again;
// once the service takes it, the checks stop.
TEST_F(WatchOnChange, ARefusedHangUpIsAskedAgainEveryIntervalUntilItIsDone) {
    start(true);
    harness.ras.hangUpFailure = platform::kRasAccessDenied;
    harness.ras.connections.push_back({6, "Intruso"});
    harness.ras.connectionNotification();
    EXPECT_GT(checksWithin(300ms), 2u);

    harness.ras.hangUpFailure.reset();
    EXPECT_TRUE(QTest::qWaitFor([this] { return harness.ras.connections.empty(); }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(checksWithin(300ms), 0u);
}

// Office is taken out of the snapshot's file while it is up: refused at once, with no tick.
TEST_F(WatchOnChange, AnEditOfTheSnapshotsFileIsChecked) {
    start(true);
    QFile file(harness.appFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("isp\r\n");
    file.close();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !harness.hangUps.empty(); }, 5000));
    ASSERT_EQ(harness.hangUps.size(), 1u);
    EXPECT_EQ(harness.hangUps.front().unauthorized, (std::vector<std::string>{"Office"}));
}

}  // namespace
