// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

#include "desktop/desktop_notifier.h"
#include "record/event_log.h"
#include "guard/hang_up_report.h"
#include "guard/watch.h"

namespace app {

// Tells the record of events and the desktop what the guard does: the start's snapshot,
// every hang-up and failed hang-up, the scheduled hang-up, the power-off request and its
// result, and the minute before the power-off.
class GuardReports final : public QObject {
    Q_OBJECT
  public:
    GuardReports(guard::Watch& watch, record::EventLog& log, desktop::DesktopNotifier& notifier,
                 QString backend);

    // What a hang-up's or a power-off's result code means, in the record's words.
    static QString hangUpReason(std::uint32_t result);
    static QString powerOffReason(std::uint32_t error);

  private:
    void started(const QString& file, int entryCount);
    void hungUp(const guard::HangUpReport& report);
    void powerOff(const guard::PowerOffReport& report);
    void powerOffSoon(const QString& time);

    record::EventLog& log_;
    desktop::DesktopNotifier& notifier_;
    QString backend_;
};

}  // namespace app
