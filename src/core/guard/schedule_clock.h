// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "guard/power_off_report.h"

namespace guard {

// The clock of the two schedules, apart from the watch that carries them out: which scheduled
// minute a check falls in, which one passed with no check in it (a step of the clock, a resume
// from suspend), when the power-off is announced, and which power-off outcome is news. It knows
// the time only as each check gives it, so what it decides can be set up minute by minute, and
// it changes nothing on the machine.
class ScheduleClock {
  public:
    // One of the two scheduled actions as the user has set it.
    struct Schedule {
        bool checked = false;
        QString time = QStringLiteral("00:00");

        friend bool operator==(const Schedule&, const Schedule&) = default;
    };

    // What one check has to do.
    struct Due {
        QDateTime at;             // the time the check was given; invalid when no schedule is on
        bool hangUp = false;      // the hang-up's minute has come,
        bool hangUpLate = false;  // or it passed unseen since the check before
        bool powerOff = false;    // the power-off's minute has come
        bool powerOffMissed = false;          // it passed unseen: told, and never carried out late
        QString powerOffTime;                 // HH:MM, when either of the two above
        std::optional<QString> powerOffSoon;  // HH:MM, once in the minute before the power-off
    };

    void setDisconnect(const Schedule& schedule) { disconnect_ = schedule; }
    void setShutdown(const Schedule& schedule) { shutdown_ = schedule; }
    const Schedule& disconnect() const { return disconnect_; }
    const Schedule& shutdown() const { return shutdown_; }

    // One check: `now` is read once, and only while a schedule is on, so that an idle guard
    // leaves the time zone unread. The check is the one before the next from then on.
    Due check(const std::function<QDateTime()>& now);

    // Whether `report` is to be told: each outcome once in its minute, as the request is repeated
    // at every check of the minute; told when it differs from the last one told.
    bool isNews(const PowerOffReport& report, const QDateTime& now);

  private:
    bool isScheduledMinute(const QString& fieldText, const QDateTime& now) const;
    bool passedUnseen(const QString& fieldText, const QDateTime& now) const;
    std::optional<QString> warningDue(const QDateTime& now);

    Schedule disconnect_;
    Schedule shutdown_;
    // The time of the check before, while a schedule was on in it.
    QDateTime lastCheck_;
    QDateTime warnedPowerOff_;
    std::optional<std::pair<QDateTime, PowerOffReport>> toldPowerOff_;
};

}  // namespace guard
