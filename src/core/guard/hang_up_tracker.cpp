// SPDX-License-Identifier: MIT
#include "guard/hang_up_tracker.h"

#include <algorithm>

namespace guard {
namespace {

bool isListed(const std::vector<platform::RasHandle>& listed, platform::RasHandle handle) {
    return std::find(listed.begin(), listed.end(), handle) != listed.end();
}

// Each item of `later` not in `items` joins it, after those there.
template <typename Item>
void joinOnce(std::vector<Item>& items, std::vector<Item>& later) {
    for (Item& item : later) {
        if (std::find(items.begin(), items.end(), item) == items.end())
            items.push_back(std::move(item));
    }
    later = std::move(items);
}

// Names that were hung up earlier by an attempt still under way join those of the new attempt.
void carryOver(HangUpReport earlier, HangUpReport& report) {
    report.at = earlier.at;
    report.late = report.late || earlier.late;
    joinOnce(earlier.found, report.found);
    report.dialed.insert(earlier.dialed.begin(), earlier.dialed.end());
    joinOnce(earlier.unauthorized, report.unauthorized);
    joinOnce(earlier.changed, report.changed);
    report.hungUp.insert(report.hungUp.begin(), earlier.hungUp.begin(), earlier.hungUp.end());
}

}  // namespace

void HangUpTracker::sortAsked(Asked asked, const std::vector<platform::RasHandle>& listed,
                              Clock::time_point now, HangUpReport& report,
                              std::vector<platform::RasHandle>& pending) {
    for (auto& [handle, name] : asked) {
        if (!isListed(listed, handle)) {
            ending_.erase(handle);
            report.hungUp.push_back(std::move(name));
            continue;
        }
        const Clock::time_point firstAsked = ending_.try_emplace(handle, now).first->second;
        if (now - firstAsked >= deadline_) {
            report.failed.push_back({std::move(name), platform::kRasStillActive});
        } else {
            report.pending.push_back(std::move(name));
            pending.push_back(handle);
        }
    }
}

std::optional<HangUpReport> HangUpTracker::over(HangUpReport report,
                                                std::vector<platform::RasHandle> pending) {
    if (const auto earlier = underWay_.find(report.cause); earlier != underWay_.end()) {
        carryOver(std::move(earlier->second.report), report);
        underWay_.erase(earlier);
    }
    if (report.failed.empty() && !report.pending.empty()) {
        underWay_.emplace(report.cause, UnderWay{std::move(report), std::move(pending)});
        return std::nullopt;
    }
    report.pending.clear();
    return report;
}

std::vector<HangUpReport> HangUpTracker::follow(const std::vector<platform::RasHandle>& listed) {
    std::erase_if(ending_, [&listed](const auto& entry) { return !isListed(listed, entry.first); });
    std::erase_if(upWhenAuthorized_,
                  [&listed](platform::RasHandle handle) { return !isListed(listed, handle); });
    std::vector<HangUpReport> done;
    for (auto it = underWay_.begin(); it != underWay_.end();) {
        UnderWay& underWay = it->second;
        for (std::size_t i = underWay.pending.size(); i-- > 0;) {
            if (isListed(listed, underWay.pending[i])) continue;
            underWay.report.hungUp.push_back(underWay.report.pending[i]);
            underWay.report.pending.erase(underWay.report.pending.begin() +
                                          static_cast<std::ptrdiff_t>(i));
            underWay.pending.erase(underWay.pending.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (!underWay.pending.empty()) {
            ++it;
            continue;
        }
        done.push_back(std::move(underWay.report));
        it = underWay_.erase(it);
    }
    return done;
}

std::vector<HangUpReport> HangUpTracker::takeUnderWay() {
    std::vector<HangUpReport> reports;
    for (auto& [cause, underWay] : std::exchange(underWay_, {}))
        reports.push_back(std::move(underWay.report));
    return reports;
}

}  // namespace guard
