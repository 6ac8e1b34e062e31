// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "guard/hang_up_report.h"
#include "platform/ras.h"

namespace guard {

// Follows each hang-up to its end, apart from the watch that asks for it: a hang-up is done once
// the service no longer lists its connections, and until then it is under way; a connection
// still listed kDeadline after it was first asked to end has not been hung up. A hang-up that
// comes while an earlier one of its cause is under way joins it, and the two are told as one.
// It also keeps the connections that were up when their name was authorized, refused while they
// stay up. It asks nothing of the service itself: it is told what was asked and what is listed,
// and when.
class HangUpTracker {
  public:
    using Clock = std::chrono::steady_clock;
    using Asked = std::vector<std::pair<platform::RasHandle, std::string>>;

    static constexpr std::chrono::milliseconds kDeadline{5000};

    void setDeadline(std::chrono::milliseconds deadline) { deadline_ = deadline; }

    // The connections just asked to end, and the handles the service lists right after, at
    // `now`: each one gone joins report.hungUp; each one still listed joins report.pending (and
    // its handle `pending`) until its deadline, and report.failed from then on.
    void sortAsked(Asked asked, const std::vector<platform::RasHandle>& listed,
                   Clock::time_point now, HangUpReport& report,
                   std::vector<platform::RasHandle>& pending);

    // A hang-up just made: answered when it is over, joined with an earlier one of its cause
    // still under way; kept, and nothing answered, while some of its connections are under way.
    std::optional<HangUpReport> over(HangUpReport report, std::vector<platform::RasHandle> pending);

    // A check saw the service list `listed`: the hang-ups whose connections are all gone now, in
    // the order of their causes. What is no longer listed is forgotten.
    std::vector<HangUpReport> follow(const std::vector<platform::RasHandle>& listed);

    // The run ends: every hang-up still under way, as it stands.
    std::vector<HangUpReport> takeUnderWay();

    // The connection of `handle` is refused while it stays up.
    void refuseWhileUp(platform::RasHandle handle) { upWhenAuthorized_.insert(handle); }
    // Whether no connection asked to end is still listed, and no hang-up is under way.
    bool idle() const { return ending_.empty() && underWay_.empty(); }
    bool refusedWhileUp(platform::RasHandle handle) const {
        return upWhenAuthorized_.contains(handle);
    }

  private:
    struct UnderWay {
        HangUpReport report;
        std::vector<platform::RasHandle> pending;  // the handles of report.pending
    };

    std::chrono::milliseconds deadline_ = kDeadline;
    // Connections asked to end and still listed: when each was first asked.
    std::unordered_map<platform::RasHandle, Clock::time_point> ending_;
    std::unordered_set<platform::RasHandle> upWhenAuthorized_;
    std::map<HangUpCause, UnderWay> underWay_;
};

}  // namespace guard
