// SPDX-License-Identifier: MIT
#include "schedule/time_text.h"

#include <gtest/gtest.h>

namespace {

// Checks both directions of the schedule's clock text: readTimeText() turns typed hours and
// minutes into padded text or gives no value, and timeText() writes a QTime in the same form. A
// table of inputs, each with the text wanted from it, feeds one parameterised test. Two plain
// tests then cover the formatting and the round trip from time to text and back.
struct ReadCase {
    const char16_t* text;
    const char* expected;  // nullptr: no time
};

// googletest finds this through the argument's namespace and uses it to show a failing case; the
// quotes make leading and trailing blanks visible.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << '"' << QString::fromUtf16(c.text).toStdString() << '"';
}

class ReadTimeText : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTimeText, ReadsOnlyHoursColonMinutes) {
    const ReadCase& c = GetParam();
    const std::optional<QString> read = schedule::readTimeText(QString::fromUtf16(c.text));
    if (c.expected == nullptr) {
        EXPECT_FALSE(read.has_value()) << read.value_or(QString()).toStdString();
    } else {
        // Stops the case here, since dereferencing an empty optional below would be undefined.
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->toStdString(), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTimeText,
    ::testing::Values(
        // Hours, a colon, minutes; one digit reads as if it had a leading zero.
        ReadCase{u"12:30", "12:30"}, ReadCase{u"00:00", "00:00"}, ReadCase{u"23:59", "23:59"},
        ReadCase{u"0:0", "00:00"}, ReadCase{u"9:05", "09:05"}, ReadCase{u"09:5", "09:05"},
        ReadCase{u"7:45", "07:45"},
        // Out of range.
        ReadCase{u"24:00", nullptr}, ReadCase{u"12:60", nullptr}, ReadCase{u"25:00", nullptr},
        ReadCase{u"12:75", nullptr}, ReadCase{u"99:99", nullptr},
        // Missing parts.
        ReadCase{u"", nullptr}, ReadCase{u":", nullptr}, ReadCase{u"12:", nullptr},
        ReadCase{u":30", nullptr}, ReadCase{u"1230", nullptr}, ReadCase{u"12345", nullptr},
        ReadCase{u"12.30", nullptr},
        // Three digits, seconds, a second colon.
        ReadCase{u"123:0", nullptr}, ReadCase{u"1:005", nullptr}, ReadCase{u"012:30", nullptr},
        ReadCase{u"12:30:00", nullptr}, ReadCase{u"1:2:3", nullptr},
        // Blanks, signs, markers, letters.
        ReadCase{u" 1:30", nullptr}, ReadCase{u"1:30 ", nullptr}, ReadCase{u"12 :30", nullptr},
        ReadCase{u"12: 3", nullptr}, ReadCase{u"+1:30", nullptr}, ReadCase{u"-1:30", nullptr},
        ReadCase{u"1:-3", nullptr}, ReadCase{u"1:30PM", nullptr}, ReadCase{u"1:3a", nullptr},
        ReadCase{u"a1:30", nullptr}, ReadCase{u"\t1:30", nullptr},
        // Digits other than ASCII: fullwidth, Arabic-Indic, superscript.
        ReadCase{u"\uFF11\uFF12:\uFF13\uFF10", nullptr}, ReadCase{u"\u0663:\u0660\u0660", nullptr},
        ReadCase{u"\u00B9:30", nullptr}));

TEST(TimeText, FormatsTheClockToTheMinute) {
    EXPECT_EQ(schedule::timeText(QTime(0, 0)), QStringLiteral("00:00"));
    // Seconds are cut, not rounded: 09:05:59.999 stays 09:05.
    EXPECT_EQ(schedule::timeText(QTime(9, 5, 59, 999)), QStringLiteral("09:05"));
    EXPECT_EQ(schedule::timeText(QTime(23, 59, 1)), QStringLiteral("23:59"));
}

TEST(TimeText, EveryMinuteOfTheDayReadsBackAsItself) {
    // Runs from 0 to 1439, where 1439 / 60 = 23 and 1439 % 60 = 59, so the last text is 23:59; the
    // first minute that fails ends the loop.
    for (int minute = 0; minute < 24 * 60; ++minute) {
        const QString text = schedule::timeText(QTime(minute / 60, minute % 60));
        ASSERT_EQ(schedule::readTimeText(text), std::optional<QString>(text));
    }
}

}  // namespace
