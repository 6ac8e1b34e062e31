// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "guard/authorized_file_reader.h"
#include "guard/entry_change.h"
#include "platform/ras.h"

namespace guard {

enum class HangUpCause {
    Unauthorized,  // an active connection's name is not a line of the authorized file
    Scheduled,     // the disconnect time has come
    Requested,     // someone asked for it (the service's HangUpAll)
};

struct HangUpFailure {
    std::string name;
    std::uint32_t result;  // what the service answered

    friend bool operator==(const HangUpFailure&, const HangUpFailure&) = default;
};

// What one call of ExitConn found and did, and why it was made. A connection counts as hung up
// once the service no longer lists it; one still listed some seconds after it was asked to end
// has failed (kRasStillActive).
struct HangUpReport {
    HangUpCause cause = HangUpCause::Unauthorized;
    QDateTime at;
    std::vector<std::string> unauthorized;  // the names no line authorizes
    std::vector<EntryChange> changed;       // of those, the entries refused for dialing otherwise
    std::vector<std::string> found;         // every active connection listed
    // What those the service describes dial, for people, by name: a modem's call, SMS, bearer or
    // USSD session and the modem ("SMS 48800, modem Quectel EC25").
    std::map<std::string, std::string> dialed;
    std::vector<std::string> hungUp;                   // those gone
    std::vector<HangUpFailure> failed;                 // those the service did not hang up
    std::vector<std::string> pending;                  // asked to end, and still listed
    std::uint32_t listResult = platform::kRasSuccess;  // the enumeration's own result
    ListProblem listProblem = ListProblem::None;       // why the list authorized nothing
    bool late = false;  // the scheduled minute passed unseen; carried out at the next check

    // Whether every connection found is down: the list was read and no hang-up failed.
    bool interrupted() const { return listResult == platform::kRasSuccess && failed.empty(); }

    friend bool operator==(const HangUpReport&, const HangUpReport&) = default;
};

// The cause as a word for records and the bus: "unauthorized", "scheduled" or "requested".
QString hangUpCauseKey(HangUpCause cause);

}  // namespace guard

Q_DECLARE_METATYPE(guard::HangUpReport)
