// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringView>
#include <QTime>
#include <optional>

namespace schedule {

// The one reading of a time text, shared by the check of the time fields and the watch tick's
// comparison with the clock.
//
// Accepted: 1 or 2 ASCII digits of hour, ":", 1 or 2 ASCII digits of minute, hour 0-23 and
// minute 0-59; nothing before, between or after. The answer is the time text "HH:MM" with two
// digits each. Anything else (empty, blanks, seconds, AM/PM, signs, other digits, three digits)
// reads as no time at all: it never matches the clock and, at five characters, fails the check.
std::optional<QString> readTimeText(QStringView text);

// The reading of a time given from outside the window (over the bus): exactly two ASCII digits
// of hour, ":", two of minute, 00-23 and 00-59. The window's fields keep readTimeText()'s rules.
std::optional<QString> readExactTimeText(QStringView text);

// The clock reduced to time text: "hh:mm", 24-hour, seconds dropped.
QString timeText(QTime time);

}  // namespace schedule
