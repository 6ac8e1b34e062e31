// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QObject>
#include <cstdint>
#include <functional>
#include <vector>

#include "guard/hang_up_report.h"
#include "guard/status.h"
#include "record/episode.h"

namespace record {

// The watch's reports as people should hear them: a hang-up that brings every connection down
// is passed on as it comes; hang-ups that fail, and a guard that cannot see, are episodes, told
// when they start, change and end, and reminded at most every ten minutes, however often the
// watch tries again meanwhile.
//
// Feed it every hang-up the watch tells, and the end of every check (its status).
class Episodes final : public QObject {
    Q_OBJECT
  public:
    explicit Episodes(std::function<QDateTime()> now, QObject* parent = nullptr);

    void hungUp(const guard::HangUpReport& report);
    void checked(const guard::Status& status);

  Q_SIGNALS:
    void interrupted(const guard::HangUpReport& report);
    // `report` is the latest failed attempt; at Ended, the last one of the episode. `attempts` is
    // the checks of the episode that is reminded, or that ended (at Changed and Ended).
    void hangUpFailure(const guard::HangUpReport& report, record::Episode::Step step, int attempts);
    void blind(std::uint32_t reason, record::Episode::Step step, int attempts);

  private:
    void tellFailures();
    void tellBlindness(const guard::Status& status);

    std::function<QDateTime()> now_;
    std::vector<guard::HangUpReport> failedThisCheck_;
    guard::HangUpReport lastFailure_;
    Episode failing_;
    Episode blindness_;
    std::uint32_t blindReason_ = 0;
};

}  // namespace record
