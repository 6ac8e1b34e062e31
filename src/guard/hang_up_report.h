// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ras.h"

namespace guard {

enum class HangUpCause {
    Unauthorized,  // an active connection's name is not a line of the authorized file
    Scheduled,     // the disconnect time has come
};

struct HangUpFailure {
    std::string name;
    std::uint32_t result;  // what the service answered
};

// What one call of ExitConn found and did, and why it was made.
struct HangUpReport {
    HangUpCause cause = HangUpCause::Unauthorized;
    QDateTime at;
    std::vector<std::string> unauthorized;             // the names no line authorizes
    std::vector<std::string> found;                    // every active connection listed
    std::vector<std::string> hungUp;                   // those hung up, or already gone
    std::vector<HangUpFailure> failed;                 // those the service did not hang up
    std::uint32_t listResult = platform::kRasSuccess;  // the enumeration's own result

    // Whether every connection found is down: the list was read and no hang-up failed.
    bool interrupted() const { return listResult == platform::kRasSuccess && failed.empty(); }
};

}  // namespace guard
