// SPDX-License-Identifier: MIT
#include "record/guard_recorder.h"

#include "guard/watch.h"
#include "record/event_log.h"
#include "record/fact_kind.h"

namespace record {

GuardRecorder::GuardRecorder(EventLog* log, std::function<QDateTime()> now, QObject* parent)
    : QObject(parent), log_(log), episodes_(std::move(now)) {
    connect(&episodes_, &Episodes::interrupted, this, &GuardRecorder::recordHangUp);
    connect(&episodes_, &Episodes::hangUpFailure, this, &GuardRecorder::recordHangUpFailure);
    connect(&episodes_, &Episodes::blind, this, &GuardRecorder::recordBlind);
}

// The episodes hear of every check before anyone connected after this call.
void GuardRecorder::follow(guard::Watch& watch) {
    connect(&watch, &guard::Watch::hungUp, &episodes_, &Episodes::hungUp);
    connect(&watch, &guard::Watch::statusChanged, &episodes_, &Episodes::checked);
    connect(&watch, &guard::Watch::entryChanged, this, &GuardRecorder::recordEntryChange);
    connect(&watch, &guard::Watch::powerOff, this, &GuardRecorder::recordPowerOff);
    connect(&watch, &guard::Watch::told, this, &GuardRecorder::recordTold);
}

void GuardRecorder::heardStatus(const guard::Status& status) {
    const bool wasBlind = heardStatus_.kind == guard::Status::Kind::Blind;
    if (status.kind == guard::Status::Kind::Blind && status != heardStatus_)
        recordBlind(status.reason, wasBlind ? Episode::Step::Changed : Episode::Step::Started, 0);
    heardStatus_ = status;
}

void GuardRecorder::heardHangUp(const guard::HangUpReport& report,
                                std::optional<Episode::Step> episode) {
    if (!episode) {
        recordHangUp(report);
        return;
    }
    heardFailure_ = report;
    recordHangUpFailure(report, *episode, 0);
}

void GuardRecorder::heardHangUpFailureEnded() {
    recordHangUpFailure(heardFailure_, Episode::Step::Ended, 0);
}

void GuardRecorder::heardBlindEnded() {
    recordBlind(0, Episode::Step::Ended, 0);
}

void GuardRecorder::recordHangUp(const guard::HangUpReport& report) {
    if (log_) log_->hungUp(report);
    Q_EMIT hungUp(report);
}

void GuardRecorder::recordHangUpFailure(const guard::HangUpReport& report, Episode::Step step,
                                        int attempts) {
    if (log_) log_->hangUpFailure(report, step, attempts);
    Q_EMIT hangUpFailure(report, step, attempts);
}

void GuardRecorder::recordBlind(std::uint32_t reason, Episode::Step step, int attempts) {
    if (log_) log_->blind(reason, step, attempts);
    Q_EMIT blind(reason, step, attempts);
}

void GuardRecorder::recordEntryChange(const guard::EntryChange& change) {
    if (log_) log_->entryChanged(change);
    Q_EMIT entryChanged(change);
}

void GuardRecorder::recordPowerOff(const guard::PowerOffReport& report) {
    if (log_) log_->powerOff(report);
    Q_EMIT powerOff(report);
}

void GuardRecorder::recordTold(const guard::Fact& fact) {
    const FactKind* kind = factKindOf(fact.kind);
    if (log_ && kind && kind->record) log_->told(*kind, fact);
    Q_EMIT told(fact);
}

}  // namespace record
