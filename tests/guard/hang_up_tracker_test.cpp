// SPDX-License-Identifier: MIT
// A hang-up followed to its end on its own: the deadline of a connection that does not go, hang-ups
// of one cause told as one, and the connections refused while they stay up.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

#include "guard/hang_up_tracker.h"

namespace {

using guard::HangUpCause;
using guard::HangUpReport;
using guard::HangUpTracker;
using Handles = std::vector<platform::RasHandle>;
using Names = std::vector<std::string>;
using namespace std::chrono_literals;

const HangUpTracker::Clock::time_point kStart{};

// One connection asked to end at `now`, with what the service lists right after.
HangUpReport askOne(HangUpTracker& tracker, platform::RasHandle handle, const Handles& listed,
                    HangUpTracker::Clock::time_point now, Handles& pending) {
    HangUpReport report;
    report.found = {"isp"};
    tracker.sortAsked({{handle, "isp"}}, listed, now, report, pending);
    return report;
}

// The deadline runs from the first time the connection was asked, however often it is asked
// again, and ends at exactly its length.
TEST(HangUpTracker, AConnectionStillListedFailsOnceItsFirstAskOutstaysTheDeadline) {
    HangUpTracker tracker;
    tracker.setDeadline(5000ms);
    for (const auto after : {0ms, 2000ms, 4999ms}) {
        Handles pending;
        const HangUpReport report = askOne(tracker, 7, {7}, kStart + after, pending);
        EXPECT_EQ(report.pending, Names{"isp"}) << after.count();
        EXPECT_EQ(pending, Handles{7});
        EXPECT_TRUE(report.failed.empty());
    }
    Handles pending;
    const HangUpReport late = askOne(tracker, 7, {7}, kStart + 5000ms, pending);
    ASSERT_EQ(late.failed.size(), 1u);
    EXPECT_EQ(late.failed[0].result, platform::kRasStillActive);
    EXPECT_TRUE(late.pending.empty());
    EXPECT_TRUE(pending.empty());
}

// A handle seen gone is forgotten: the service may give it to a new connection, whose hang-up
// has a deadline of its own.
TEST(HangUpTracker, AHandleSeenGoneStartsItsDeadlineAfresh) {
    HangUpTracker tracker;
    tracker.setDeadline(5000ms);
    Handles pending;
    askOne(tracker, 7, {7}, kStart, pending);
    EXPECT_TRUE(tracker.follow({}).empty());  // a check finds it gone

    pending.clear();
    const HangUpReport again = askOne(tracker, 7, {7}, kStart + 6000ms, pending);
    EXPECT_EQ(again.pending, Names{"isp"});
    EXPECT_TRUE(again.failed.empty());
}

TEST(HangUpTracker, AConnectionGoneAtOnceIsHungUp) {
    HangUpTracker tracker;
    Handles pending;
    const HangUpReport report = askOne(tracker, 7, {8}, kStart, pending);
    EXPECT_EQ(report.hungUp, Names{"isp"});
    EXPECT_TRUE(pending.empty());
    const std::optional<HangUpReport> told = tracker.over(report, pending);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->hungUp, Names{"isp"});
}

HangUpReport underWay(HangUpCause cause, const QDateTime& at, Names found, Names hungUp,
                      Names pending) {
    HangUpReport report;
    report.cause = cause;
    report.at = at;
    report.found = std::move(found);
    report.hungUp = std::move(hungUp);
    report.pending = std::move(pending);
    return report;
}

// A second hang-up of the cause joins the first: told once, when the last connection of either
// is gone, at the first one's time and with every name and what it dialed once.
TEST(HangUpTracker, HangUpsOfOneCauseAreToldAsOneWhenAllAreGone) {
    HangUpTracker tracker;
    const QDateTime first(QDate(2026, 12, 15), QTime(10, 0, 0));
    const QDateTime second = first.addSecs(1);
    HangUpReport earlier = underWay(HangUpCause::Unauthorized, first, {"a", "b"}, {"b"}, {"a"});
    earlier.dialed = {{"a", "SMS 48800"}};
    EXPECT_FALSE(tracker.over(earlier, {1}));
    HangUpReport later = underWay(HangUpCause::Unauthorized, second, {"a", "c"}, {}, {"a", "c"});
    later.dialed = {{"c", "0900666666"}};
    EXPECT_FALSE(tracker.over(later, {1, 3}));

    EXPECT_TRUE(tracker.follow({3}).empty());
    const std::vector<HangUpReport> told = tracker.follow({});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].at, first);
    EXPECT_EQ(told[0].found, (Names{"a", "b", "c"}));
    EXPECT_EQ(told[0].hungUp, (Names{"b", "a", "c"}));
    EXPECT_EQ(told[0].dialed,
              (std::map<std::string, std::string>{{"a", "SMS 48800"}, {"c", "0900666666"}}));
    EXPECT_TRUE(told[0].pending.empty());
    EXPECT_TRUE(tracker.follow({}).empty());
}

// A failure ends the wait at once, with what the earlier attempt found; a hang-up of another
// cause is told on its own meanwhile.
TEST(HangUpTracker, AFailureIsToldAtOnceAndOtherCausesWaitForNone) {
    HangUpTracker tracker;
    const QDateTime first(QDate(2026, 12, 15), QTime(10, 0, 0));
    EXPECT_FALSE(
        tracker.over(underWay(HangUpCause::Unauthorized, first, {"a", "b"}, {"b"}, {"a"}), {1}));

    const std::optional<HangUpReport> scheduled =
        tracker.over(underWay(HangUpCause::Scheduled, first.addSecs(1), {"a"}, {}, {"a"}), {1});
    EXPECT_FALSE(scheduled);

    HangUpReport failed = underWay(HangUpCause::Unauthorized, first.addSecs(5), {"a"}, {}, {});
    failed.failed = {{"a", platform::kRasStillActive}};
    const std::optional<HangUpReport> told = tracker.over(failed, {});
    ASSERT_TRUE(told);
    EXPECT_EQ(told->at, first);
    EXPECT_EQ(told->found, (Names{"a", "b"}));
    EXPECT_EQ(told->hungUp, Names{"b"});
    EXPECT_TRUE(told->pending.empty());

    // The scheduled one still waits for its own connection.
    const std::vector<HangUpReport> rest = tracker.takeUnderWay();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].cause, HangUpCause::Scheduled);
    EXPECT_EQ(rest[0].pending, Names{"a"});
    EXPECT_TRUE(tracker.follow({}).empty());
}

// Refused while it stays up, and forgotten once a check sees it gone, even a check that lists no
// connection at all: a new connection the service gives the same handle is not refused for it.
TEST(HangUpTracker, AConnectionUpWhenAuthorizedIsRefusedUntilSeenGone) {
    HangUpTracker tracker;
    tracker.refuseWhileUp(4);
    tracker.follow({4, 5});
    EXPECT_TRUE(tracker.refusedWhileUp(4));
    EXPECT_FALSE(tracker.refusedWhileUp(5));

    tracker.follow({});
    EXPECT_FALSE(tracker.refusedWhileUp(4));
}

}  // namespace
