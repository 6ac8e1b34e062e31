// SPDX-License-Identifier: MIT
#include "record/episode.h"

#include <gtest/gtest.h>

namespace {

using record::Episode;
using Step = Episode::Step;

// Feeds an Episode a series of observations with made-up times and checks the step it answers
// with. An observation is a text, empty when there is nothing wrong, and a function that gives the
// time. The answers depend on the observations before them, so the calls in a test cannot be
// reordered.
const QDateTime kStart(QDate(2026, 12, 15), QTime(10, 0));

// The clock at `time`, for one observation.
std::function<QDateTime()> at(const QDateTime& time) {
    return [time] { return time; };
}

TEST(Episode, IsToldWhenItStartsChangesAndEndsAndRemindedEveryTenMinutes) {
    Episode episode;
    EXPECT_EQ(episode.observe({}, at(kStart)), Step::Quiet);
    EXPECT_EQ(episode.observe(QStringLiteral("a"), at(kStart)), Step::Started);
    for (int second = 1; second < 600; ++second)
        ASSERT_EQ(episode.observe(QStringLiteral("a"), at(kStart.addSecs(second))), Step::Quiet);
    EXPECT_EQ(episode.observe(QStringLiteral("a"), at(kStart.addSecs(600))), Step::Reminder);
    // The start, 599 quiet looks and the reminder: 601.
    EXPECT_EQ(episode.attempts(), 601);
    EXPECT_EQ(episode.observe(QStringLiteral("a"), at(kStart.addSecs(601))), Step::Quiet);

    EXPECT_EQ(episode.observe(QStringLiteral("b"), at(kStart.addSecs(602))), Step::Changed);
    // The look at second 601 was the last of "a", which makes 602; "b" starts again from 1.
    EXPECT_EQ(episode.endedAttempts(), 602);
    EXPECT_EQ(episode.attempts(), 1);
    EXPECT_EQ(episode.observe(QStringLiteral("b"), at(kStart.addSecs(603))), Step::Quiet);

    EXPECT_EQ(episode.observe({}, at(kStart.addSecs(604))), Step::Ended);
    // "b" was seen at seconds 602 and 603; the empty look that ends it is not counted.
    EXPECT_EQ(episode.endedAttempts(), 2);
    EXPECT_EQ(episode.observe({}, at(kStart.addSecs(605))), Step::Quiet);
    EXPECT_EQ(episode.observe(QStringLiteral("b"), at(kStart.addSecs(606))), Step::Started);
}

// A clock set back never holds a reminder back for good, and never sends one early.
TEST(Episode, ARemindersTimeIsMeasuredFromTheLastOneTold) {
    Episode episode;
    episode.observe(QStringLiteral("a"), at(kStart));
    EXPECT_EQ(episode.observe(QStringLiteral("a"), at(kStart.addSecs(-3600))), Step::Quiet);
    // Ten minutes after the start was told the reminder is due, though the clock stood an hour
    // back in between.
    EXPECT_EQ(episode.observe(QStringLiteral("a"), at(kStart.addSecs(600))), Step::Reminder);
}

}  // namespace
