// SPDX-License-Identifier: MIT
#include "desktop/guard_reports.h"

namespace app {

GuardReports::GuardReports(guard::Watch& watch, record::EventLog& log,
                           desktop::GuardNotices& notices, QString backend,
                           std::function<QDateTime()> now)
    : log_(log), notices_(notices), backend_(std::move(backend)), episodes_(std::move(now)) {
    connect(
        &watch, &guard::Watch::snapshotTaken, this,
        [this](const QString& file, int entryCount) { log_.started(backend_, file, entryCount); });
    connect(&watch, &guard::Watch::hungUp, &episodes_, &record::Episodes::hungUp);
    connect(&watch, &guard::Watch::statusChanged, &episodes_, &record::Episodes::checked);
    connect(&episodes_, &record::Episodes::interrupted, this,
            [this](const guard::HangUpReport& report) {
                log_.hungUp(report);
                notices_.hungUp(report);
            });
    connect(&episodes_, &record::Episodes::hangUpFailure, this,
            [this](const guard::HangUpReport& report, record::Episode::Step step, int attempts) {
                log_.hangUpFailure(report, step, attempts);
                notices_.hangUpFailure(report, step);
            });
    connect(&episodes_, &record::Episodes::blind, this,
            [this](std::uint32_t reason, record::Episode::Step step, int attempts) {
                log_.blind(reason, step, attempts);
                notices_.blind(reason, step);
            });
    connect(&watch, &guard::Watch::entryChanged, this, [this](const guard::EntryChange& change) {
        log_.entryChanged(change);
        notices_.entryChanged(change);
    });
    connect(&watch, &guard::Watch::powerOff, this, [this](const guard::PowerOffReport& report) {
        log_.powerOff(report);
        notices_.powerOff(report);
    });
    connect(&watch, &guard::Watch::powerOffSoon, this,
            [this](const QString& time) { notices_.powerOffSoon(time); });
}

}  // namespace app
