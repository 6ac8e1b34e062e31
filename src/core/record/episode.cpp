// SPDX-License-Identifier: MIT
#include "record/episode.h"

#include <utility>

namespace record {

Episode::Step Episode::observe(const QString& trouble, const std::function<QDateTime()>& now) {
    if (trouble_.isEmpty()) {
        if (trouble.isEmpty()) return Step::Quiet;
        trouble_ = trouble;
        attempts_ = 1;
        toldAt_ = now();
        return Step::Started;
    }
    if (trouble.isEmpty()) {
        trouble_.clear();
        endedAttempts_ = std::exchange(attempts_, 0);
        return Step::Ended;
    }
    if (trouble != trouble_) {
        trouble_ = trouble;
        toldAt_ = now();
        endedAttempts_ = std::exchange(attempts_, 1);
        return Step::Changed;
    }
    ++attempts_;
    const QDateTime at = now();
    if (toldAt_.secsTo(at) < kRemindEverySecs) return Step::Quiet;
    toldAt_ = at;
    return Step::Reminder;
}

}  // namespace record
