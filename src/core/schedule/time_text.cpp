// SPDX-License-Identifier: MIT
#include "schedule/time_text.h"

namespace schedule {

namespace {

// The value of 1 or 2 ASCII digits, or -1.
int readNumber(QStringView digits) {
    if (digits.isEmpty() || digits.size() > 2) {
        return -1;
    }
    int value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9') {
            return -1;
        }
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

}  // namespace

std::optional<QString> readTimeText(QStringView text) {
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0) {
        return std::nullopt;
    }
    const int hour = readNumber(text.left(colon));
    const int minute = readNumber(text.mid(colon + 1));
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) {
        return std::nullopt;
    }
    return QStringLiteral("%1:%2")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'));
}

std::optional<QString> readExactTimeText(QStringView text) {
    if (text.size() != 5 || text[2] != u':') return std::nullopt;
    return readTimeText(text);
}

QString timeText(QTime time) {
    return time.toString(QStringLiteral("hh:mm"));
}

}  // namespace schedule
