// SPDX-License-Identifier: MIT
#include "record/episodes.h"

#include <QStringList>
#include <algorithm>

namespace record {
namespace {

// The failures of one check, the same for checks that fail the same way: the same connections
// not hung up, for the same reasons.
QString failureKey(const std::vector<guard::HangUpReport>& reports) {
    QStringList failures;
    for (const guard::HangUpReport& report : reports) {
        if (report.listResult != platform::kRasSuccess)
            failures << QStringLiteral("list:%1").arg(report.listResult);
        for (const guard::HangUpFailure& failure : report.failed) {
            failures << QString::fromStdString(failure.name) + QChar(u'\x1f') +
                            QString::number(failure.result);
        }
    }
    failures.sort();
    return failures.join(QChar(u'\x1e'));
}

}  // namespace

Episodes::Episodes(std::function<QDateTime()> now, QObject* parent)
    : QObject(parent), now_(std::move(now)) {}

void Episodes::hungUp(const guard::HangUpReport& report) {
    if (report.interrupted()) {
        Q_EMIT interrupted(report);
    } else {
        failedThisCheck_.push_back(report);
    }
}

void Episodes::checked(const guard::Status& status) {
    tellFailures();
    tellBlindness(status);
}

void Episodes::tellFailures() {
    const Episode::Step step = failing_.observe(failureKey(failedThisCheck_), now_);
    if (!failedThisCheck_.empty()) lastFailure_ = failedThisCheck_.back();
    failedThisCheck_.clear();
    switch (step) {
        case Episode::Step::Quiet:
            return;
        case Episode::Step::Started:
        case Episode::Step::Reminder:
            Q_EMIT hangUpFailure(lastFailure_, step, failing_.attempts());
            return;
        case Episode::Step::Changed:
        case Episode::Step::Ended:
            Q_EMIT hangUpFailure(lastFailure_, step, failing_.endedAttempts());
            return;
    }
}

void Episodes::tellBlindness(const guard::Status& status) {
    const bool blind = status.kind == guard::Status::Kind::Blind;
    const Episode::Step step =
        blindness_.observe(blind ? QString::number(status.reason) : QString(), now_);
    if (blind) blindReason_ = status.reason;
    switch (step) {
        case Episode::Step::Quiet:
            return;
        case Episode::Step::Started:
        case Episode::Step::Reminder:
            Q_EMIT this->blind(blindReason_, step, blindness_.attempts());
            return;
        case Episode::Step::Changed:
        case Episode::Step::Ended:
            Q_EMIT this->blind(blindReason_, step, blindness_.endedAttempts());
            return;
    }
}

}  // namespace record
