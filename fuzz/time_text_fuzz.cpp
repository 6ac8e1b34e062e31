// SPDX-License-Identifier: MIT
// Any text as a time field's text: an answer is always "HH:MM" within the day, reading the answer
// again gives it back, nothing longer than five characters reads as a time, and exactly the texts
// of 1 or 2 ASCII digits, a colon and 1 or 2 ASCII digits within the day read as one.

#include <QRegularExpression>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "schedule/time_text.h"

namespace {

void require(bool holds, const char* broken) {
    if (holds) return;
    std::fprintf(stderr, "time text: %s\n", broken);
    std::abort();
}

// The reading told as a pattern, so that the fuzzer compares two independent ways of reading.
std::optional<QString> expectedReading(const QString& text) {
    static const QRegularExpression shape(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{1,2}):([0-9]{1,2})")));
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const int hour = match.captured(1).toInt();
    const int minute = match.captured(2).toInt();
    if (hour > 23 || minute > 59) return std::nullopt;
    return QStringLiteral("%1:%2")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'));
}

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isTimeText(const QString& text) {
    if (text.size() != 5 || text[2] != u':') return false;
    for (const int i : {0, 1, 3, 4}) {
        if (!isDigit(text[i])) return false;
    }
    return text.left(2).toInt() <= 23 && text.mid(3).toInt() <= 59;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QString> answer = schedule::readTimeText(text);
    require(answer == expectedReading(text), "the reading differs from hours:minutes");
    if (!answer) return 0;
    require(text.size() <= 5, "a text over five characters reads as a time");
    require(isTimeText(*answer), "the answer is not HH:MM within the day");
    require(schedule::readTimeText(*answer) == answer, "reading the answer again changes it");
    return 0;
}
