// SPDX-License-Identifier: MIT
#include "desktop/guard_reports.h"

namespace app {

GuardReports::GuardReports(guard::Watch& watch, record::EventLog& log,
                           desktop::GuardNotices& notices, QString backend,
                           std::function<QDateTime()> now)
    : log_(log), backend_(std::move(backend)), recorder_(&log, std::move(now)) {
    connect(
        &watch, &guard::Watch::snapshotTaken, this,
        [this](const QString& file, int entryCount) { log_.started(backend_, file, entryCount); });
    recorder_.follow(watch);
    notices.follow(recorder_);
}

}  // namespace app
