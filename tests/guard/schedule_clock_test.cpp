// SPDX-License-Identifier: MIT
// The schedules' clock on its own: what a check at a given time has to do, when the clock is read
// at all, the warning before the power-off across midnight, and which power-off outcome is news.
#include <gtest/gtest.h>

#include <QDateTime>
#include <ostream>

#include "guard/schedule_clock.h"

namespace {

using guard::PowerOffReport;
using guard::ScheduleClock;

const QDate kDay(2026, 12, 15);

QDateTime at(const QDate& day, int hour, int minute, int second = 0) {
    return {day, QTime(hour, minute, second)};
}

// A check at a fixed time, counting how often the clock is read.
struct FixedTime {
    ScheduleClock::Due check(ScheduleClock& clock, const QDateTime& time) {
        return clock.check([this, time] {
            ++reads;
            return time;
        });
    }
    int reads = 0;
};

TEST(ScheduleClock, ReadsTheTimeOnlyWhileAScheduleIsOnAndOnceACheck) {
    ScheduleClock clock;
    FixedTime time;
    const ScheduleClock::Due idle = time.check(clock, at(kDay, 10, 30));
    EXPECT_EQ(time.reads, 0);
    EXPECT_FALSE(idle.at.isValid());
    EXPECT_FALSE(idle.hangUp || idle.powerOff || idle.powerOffSoon);

    clock.setDisconnect({true, "10:30"});
    clock.setShutdown({true, "10:31"});
    const ScheduleClock::Due due = time.check(clock, at(kDay, 10, 30, 15));
    EXPECT_EQ(time.reads, 1);
    EXPECT_EQ(due.at, at(kDay, 10, 30, 15));
    EXPECT_TRUE(due.hangUp);
    EXPECT_EQ(due.powerOffSoon, QStringLiteral("10:31"));

    clock.setDisconnect({false, "10:30"});
    clock.setShutdown({false, "10:31"});
    time.check(clock, at(kDay, 10, 31, 15));
    EXPECT_EQ(time.reads, 1);
}

// Checks with no schedule on see no minute: a schedule switched on after them finds nothing
// passed unseen, where one left on through the same hours finds its minute missed.
TEST(ScheduleClock, AnIdleSpellHidesNoMinute) {
    for (const bool leftOn : {true, false}) {
        ScheduleClock clock;
        FixedTime time;
        clock.setDisconnect({true, "10:30"});
        clock.setShutdown({true, "10:30"});
        time.check(clock, at(kDay, 10, 0));
        if (!leftOn) {
            clock.setDisconnect({false, "10:30"});
            clock.setShutdown({false, "10:30"});
            time.check(clock, at(kDay, 10, 15));
            clock.setDisconnect({true, "10:30"});
            clock.setShutdown({true, "10:30"});
        }
        const ScheduleClock::Due due = time.check(clock, at(kDay, 11, 0));
        EXPECT_EQ(due.hangUpLate, leftOn) << leftOn;
        EXPECT_EQ(due.powerOffMissed, leftOn) << leftOn;
    }
}

struct MinuteCase {
    const char* label;
    QString time;    // both schedules'
    QDateTime last;  // the check before
    QDateTime now;
    bool due;
    bool missed;
};
void PrintTo(const MinuteCase& c, std::ostream* out) {
    *out << c.label;
}

class ScheduledMinute : public ::testing::TestWithParam<MinuteCase> {};

// Both schedules read the minute alike, midnight included.
TEST_P(ScheduledMinute, IsDueOrPassedUnseenAlikeForBothSchedules) {
    ScheduleClock clock;
    FixedTime time;
    clock.setDisconnect({true, GetParam().time});
    clock.setShutdown({true, GetParam().time});
    time.check(clock, GetParam().last);
    const ScheduleClock::Due due = time.check(clock, GetParam().now);
    EXPECT_EQ(due.hangUp, GetParam().due);
    EXPECT_EQ(due.powerOff, GetParam().due);
    EXPECT_EQ(due.hangUpLate, GetParam().missed);
    EXPECT_EQ(due.powerOffMissed, GetParam().missed);
    EXPECT_EQ(due.powerOffTime, GetParam().due || GetParam().missed ? GetParam().time : QString());
}

INSTANTIATE_TEST_SUITE_P(
    Midnight, ScheduledMinute,
    ::testing::Values(MinuteCase{"midnight_stepped_over", "00:00", at(kDay, 23, 59, 30),
                                 at(kDay.addDays(1), 0, 1, 10), false, true},
                      MinuteCase{"midnight_reached", "00:00", at(kDay, 23, 59, 30),
                                 at(kDay.addDays(1), 0, 0, 5), true, false},
                      MinuteCase{"last_minute_of_the_day_stepped_over", "23:59",
                                 at(kDay, 23, 58, 50), at(kDay.addDays(1), 0, 0, 10), false, true},
                      MinuteCase{"minute_seen_before_midnight", "23:58", at(kDay, 23, 58, 10),
                                 at(kDay.addDays(1), 0, 0, 10), false, false},
                      MinuteCase{"a_whole_day_asleep", "12:00", at(kDay, 13, 0),
                                 at(kDay.addDays(2), 9, 0), false, true},
                      MinuteCase{"no_such_time", "24:00", at(kDay, 23, 0),
                                 at(kDay.addDays(1), 1, 0), false, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

TEST(ScheduleClock, ThePowerOffIsAnnouncedOnceInTheMinuteBeforeItEachDay) {
    ScheduleClock clock;
    FixedTime time;
    clock.setShutdown({true, "00:00"});
    EXPECT_FALSE(time.check(clock, at(kDay, 23, 58, 59)).powerOffSoon);
    EXPECT_EQ(time.check(clock, at(kDay, 23, 59, 0)).powerOffSoon, QStringLiteral("00:00"));
    EXPECT_FALSE(time.check(clock, at(kDay, 23, 59, 30)).powerOffSoon);
    // Switched off and on again within the minute: already announced.
    clock.setShutdown({false, "00:00"});
    time.check(clock, at(kDay, 23, 59, 40));
    clock.setShutdown({true, "00:00"});
    EXPECT_FALSE(time.check(clock, at(kDay, 23, 59, 50)).powerOffSoon);
    const ScheduleClock::Due midnight = time.check(clock, at(kDay.addDays(1), 0, 0, 5));
    EXPECT_FALSE(midnight.powerOffSoon);
    EXPECT_TRUE(midnight.powerOff);

    EXPECT_EQ(time.check(clock, at(kDay.addDays(1), 23, 59, 5)).powerOffSoon,
              QStringLiteral("00:00"));
}

// Each outcome is told once in its minute, and again whenever it differs from the last told.
TEST(ScheduleClock, APowerOffOutcomeIsNewsOnceInItsMinuteAndWhenItChanges) {
    ScheduleClock clock;
    const PowerOffReport refused{
        .time = "10:30", .accepted = false, .error = 5, .detail = "busy", .missed = false};
    const PowerOffReport accepted{
        .time = "10:30", .accepted = true, .error = 0, .detail = {}, .missed = false};
    EXPECT_TRUE(clock.isNews(refused, at(kDay, 10, 30, 15)));
    EXPECT_FALSE(clock.isNews(refused, at(kDay, 10, 30, 40)));
    EXPECT_TRUE(clock.isNews(accepted, at(kDay, 10, 30, 41)));
    EXPECT_TRUE(clock.isNews(refused, at(kDay, 10, 30, 42)));
    EXPECT_FALSE(clock.isNews(refused, at(kDay, 10, 30, 59)));
    EXPECT_TRUE(clock.isNews(refused, at(kDay.addDays(1), 10, 30, 0)));
}

}  // namespace
