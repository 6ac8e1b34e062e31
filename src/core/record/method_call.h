// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <optional>

namespace record {

// A call on the service's bus interface that changes something, as the record keeps it: who
// made it, as far as the bus and /proc tell, what polkit answered, and what the call changed
// (or, refused, what it asked for).
struct MethodCall {
    QString method;               // "SetSchedules", "HangUpAll", ...
    std::optional<unsigned> uid;  // the caller's user, as the bus knows it
    std::optional<unsigned> pid;  // the caller's process, as the bus knows it
    QString unit;                 // the caller's systemd unit, when it can be had
    bool granted = false;         // polkit's answer
    QString change;               // what it changed; refused, what it asked for
    QString reason;               // refused: why, in the record's words
};

}  // namespace record
