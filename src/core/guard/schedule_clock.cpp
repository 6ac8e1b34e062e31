// SPDX-License-Identifier: MIT
#include "guard/schedule_clock.h"

#include "schedule/time_text.h"

namespace guard {
namespace {

// The minute a time text names on the day of `day`.
QDateTime minuteOn(const QDate& day, const QString& timeText) {
    return QDateTime(day, QTime::fromString(timeText, QStringLiteral("hh:mm")));
}

QDateTime startOfMinute(const QDateTime& time) {
    return QDateTime(time.date(), QTime(time.time().hour(), time.time().minute()));
}

}  // namespace

ScheduleClock::Due ScheduleClock::check(const std::function<QDateTime()>& now) {
    Due due;
    if (!disconnect_.checked && !shutdown_.checked) {
        lastCheck_ = QDateTime();
        return due;
    }
    due.at = now();
    if (disconnect_.checked) {
        due.hangUp = isScheduledMinute(disconnect_.time, due.at);
        due.hangUpLate = !due.hangUp && passedUnseen(disconnect_.time, due.at);
    }
    if (shutdown_.checked) {
        due.powerOffSoon = warningDue(due.at);
        due.powerOff = isScheduledMinute(shutdown_.time, due.at);
        due.powerOffMissed = !due.powerOff && passedUnseen(shutdown_.time, due.at);
        if (due.powerOff || due.powerOffMissed)
            due.powerOffTime = *schedule::readTimeText(shutdown_.time);
    }
    lastCheck_ = due.at;
    return due;
}

bool ScheduleClock::isNews(const PowerOffReport& report, const QDateTime& now) {
    const QDateTime minute = startOfMinute(now);
    if (toldPowerOff_ && toldPowerOff_->first == minute && toldPowerOff_->second == report)
        return false;
    toldPowerOff_.emplace(minute, report);
    return true;
}

// Once, in the minute before the power-off.
std::optional<QString> ScheduleClock::warningDue(const QDateTime& now) {
    const QDateTime inAMinute = now.addSecs(60);
    const std::optional<QString> time = schedule::readTimeText(shutdown_.time);
    if (time != schedule::timeText(inAMinute.time())) return std::nullopt;
    const QDateTime minute = minuteOn(inAMinute.date(), *time);
    if (minute == warnedPowerOff_) return std::nullopt;
    warnedPowerOff_ = minute;
    return time;
}

bool ScheduleClock::isScheduledMinute(const QString& fieldText, const QDateTime& now) const {
    return schedule::readTimeText(fieldText) == schedule::timeText(now.time());
}

// Whether the clock went past the scheduled minute between the last check and this one, with no
// check in it.
bool ScheduleClock::passedUnseen(const QString& fieldText, const QDateTime& now) const {
    const std::optional<QString> time = schedule::readTimeText(fieldText);
    if (!time || !lastCheck_.isValid() || now <= lastCheck_) return false;
    const QDateTime firstUnseen = startOfMinute(lastCheck_).addSecs(60);
    const QDateTime thisMinute = startOfMinute(now);
    QDateTime scheduled = minuteOn(firstUnseen.date(), *time);
    if (scheduled < firstUnseen) scheduled = scheduled.addDays(1);
    return scheduled < thisMinute;
}

}  // namespace guard
