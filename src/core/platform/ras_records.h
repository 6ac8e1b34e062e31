// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ras.h"

namespace platform {

struct ActiveConnection {
    RasHandle handle;
    std::string name;
};

// The one mapping from a backend's name to an entry name, used by both enumerations so that the
// phonebook and the active connection always agree: CR, LF and NUL, which would break or forge a
// line of the authorized-connections file, become U+FFFD, and the result is cut to 256 bytes
// without splitting a UTF-8 character.
std::string toEntryName(std::string_view backendName);

// Whether toEntryName keeps the whole of a name. A longer name is cut, and two names cut alike
// would pass for one, so a backend marks such a connection kUnlistedIdentity.
bool fitsEntryName(std::string_view backendName);

// The name held by a record's fixed field: its bytes up to the first zero, at most 256.
std::string entryName(const char (&field)[kEntryNameBytes]);

// Write names into the caller's records the way the service does: record 0's dwSize must be the
// record size (else kRasInvalidSize); when *sizeInBytes cannot hold every record nothing is
// written but the size needed and the count (kRasBufferTooSmall).
std::uint32_t fillEntryNames(const std::vector<std::string>& names, RasEntryNameA* entries,
                             std::uint32_t* sizeInBytes, std::uint32_t* entryCount);
std::uint32_t fillConnections(const std::vector<ActiveConnection>& connections, RasConnA* records,
                              std::uint32_t* sizeInBytes, std::uint32_t* connectionCount);

}  // namespace platform
