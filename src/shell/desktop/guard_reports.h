// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

#include "desktop/guard_notices.h"
#include "guard/watch.h"
#include "record/event_log.h"
#include "record/guard_recorder.h"

namespace app {

// The window's own guard as the record and the desktop hear it: the start's snapshot, and all
// that the guard's recorder tells (see record::GuardRecorder).
class GuardReports final : public QObject {
    Q_OBJECT
  public:
    GuardReports(guard::Watch& watch, record::EventLog& log, desktop::GuardNotices& notices,
                 QString backend, std::function<QDateTime()> now);

  private:
    record::EventLog& log_;
    QString backend_;
    record::GuardRecorder recorder_;
};

}  // namespace app
