// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

#include "desktop/guard_notices.h"
#include "guard/watch.h"
#include "record/episodes.h"
#include "record/event_log.h"

namespace app {

// Tells the record of events and the desktop what the guard does: the start's snapshot, every
// hang-up, each authorized entry rewritten since (once for each change the guard reports), each
// episode of failed hang-ups or of blindness once (see record::Episodes), the scheduled power-off's
// outcome and the minute before it.
class GuardReports final : public QObject {
    Q_OBJECT
  public:
    GuardReports(guard::Watch& watch, record::EventLog& log, desktop::GuardNotices& notices,
                 QString backend, std::function<QDateTime()> now);

  private:
    record::EventLog& log_;
    desktop::GuardNotices& notices_;
    QString backend_;
    record::Episodes episodes_;
};

}  // namespace app
