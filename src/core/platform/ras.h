// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/remote_access_description.h"

namespace platform {

// The Remote Access service as the program calls it: the phonebook, the active connections and
// hang-up, with the records laid out byte for byte as the callers fill and read them.

using RasHandle = std::uint32_t;

inline constexpr std::uint32_t kRasSuccess = 0;
inline constexpr std::uint32_t kRasBufferTooSmall = 603;  // the size needed is written back
inline constexpr std::uint32_t kRasInvalidSize = 632;  // record 0's dwSize is not the record size
inline constexpr std::uint32_t kRasInvalidHandle = 6;  // the connection is no longer there
inline constexpr std::uint32_t kRasAccessDenied = 5;   // the service refused the caller
inline constexpr std::uint32_t kRasServiceUnavailable = 711;  // the service cannot be asked

// This program's own results, beyond those of the Remote Access service.
inline constexpr std::uint32_t kRasStillActive = 0x2001;          // hung up, yet still there
inline constexpr std::uint32_t kRasProcessesHidden = 0x2002;      // other users' processes hidden
inline constexpr std::uint32_t kRasProcessesUnreadable = 0x2003;  // the process list unreadable
inline constexpr std::uint32_t kRasUnaccountedLink = 0x2004;      // a link no visible process made

// The identity of a connection that no entry can describe (a name longer than a record holds, a
// pppd started with options of no peer, a link no process accounts for): it is never authorized.
inline constexpr char kUnlistedIdentity[] = "unlisted";

inline constexpr std::size_t kEntryNameBytes = 257;  // 256 bytes of name and a terminating zero
inline constexpr std::size_t kEntryNameMaxLength = kEntryNameBytes - 1;

struct RasEntryNameA {
    std::uint32_t dwSize;
    char szEntryName[kEntryNameBytes];
};
static_assert(sizeof(RasEntryNameA) == 264);
static_assert(offsetof(RasEntryNameA, dwSize) == 0);
static_assert(offsetof(RasEntryNameA, szEntryName) == 4);

struct RasConnA {
    std::uint32_t dwSize;
    RasHandle hrasconn;
    char szEntryName[kEntryNameBytes];
    char szDeviceType[17];
    char szDeviceName[129];
};
static_assert(sizeof(RasConnA) == 412);
static_assert(offsetof(RasConnA, dwSize) == 0);
static_assert(offsetof(RasConnA, hrasconn) == 4);
static_assert(offsetof(RasConnA, szEntryName) == 8);

class RemoteAccess {
  public:
    virtual ~RemoteAccess() = default;

    // What this backend is and guards, as people are told.
    virtual RemoteAccessDescription description() const = 0;

    // Fills entries[0 .. *entryCount) with the phonebook's entry names. When *sizeInBytes is too
    // small for them all, answers kRasBufferTooSmall with the size needed in *sizeInBytes.
    virtual std::uint32_t RasEnumEntriesA(const char* reserved, const char* phonebook,
                                          RasEntryNameA* entries, std::uint32_t* sizeInBytes,
                                          std::uint32_t* entryCount) = 0;

    // Fills connections[0 .. *connectionCount) with the active connections, in the same way.
    virtual std::uint32_t RasEnumConnectionsA(RasConnA* connections, std::uint32_t* sizeInBytes,
                                              std::uint32_t* connectionCount) = 0;

    virtual std::uint32_t RasHangUpA(RasHandle connection) = 0;

    // Asks to be told, on the program's thread, whenever a connection may have been made,
    // renamed or ended, so that it can be judged at once. A service that cannot tell never calls
    // back.
    virtual void RasConnectionNotification(std::function<void()> changed) {
        static_cast<void>(changed);
    }

    // Whether every change that may make, rename or end a connection, or rewrite an entry, is
    // told now through the two calls above and below, so that a caller that judges only when it
    // is told misses nothing; false where anything is only seen by asking again. It may change
    // with each listing.
    virtual bool tellsEveryChange() { return false; }

    // Why the last RasEnumConnectionsA may have missed connections it could not see
    // (kRasProcessesHidden, kRasUnaccountedLink, ...); kRasSuccess when it saw everything there
    // is. A failed enumeration is blind by its own result.
    virtual std::uint32_t blindSpot() { return kRasSuccess; }

    // What an entry dials and runs, beyond its name: its dial identity, which changes when and
    // only when what the entry dials or runs changes (a peer's files and chat scripts, a
    // profile's UUID and the settings that decide its far end). The identity of each entry of
    // the last RasEnumEntriesA, in the same order, and the identity, as it stands now, of the
    // entry behind an active connection of the last RasEnumConnectionsA. Empty where names are
    // all the service has. A connection with an identity that no authorized entry had at the
    // snapshot is never authorized, whatever its name: a pppd started with options no peer
    // holds, a rewritten peer, a profile made after the snapshot under an old name or updated
    // to dial elsewhere.
    virtual std::vector<std::string> entryIdentities() { return {}; }
    virtual std::string connectionIdentity(RasHandle connection) {
        static_cast<void>(connection);
        return {};
    }

    // What an entry dials, for people to read: its number, or where it has none its APN, gateway
    // or peer ("0212345678", "APN web.example", "vpn.example.com"); never a secret. For each entry
    // of the last RasEnumEntriesA, in the same order, and for the entry behind an active
    // connection of the last RasEnumConnectionsA as it stands now. Empty where nothing can be
    // read.
    virtual std::vector<std::string> entryDials() { return {}; }
    virtual std::string connectionDial(RasHandle connection) {
        static_cast<void>(connection);
        return {};
    }

    // Asks to be told, on the program's thread, whenever an entry may have changed what it dials
    // (a peer or a file it reads rewritten, a profile updated or added), so that a rewritten
    // entry is noticed when it is written, not only when it is dialed. A service that cannot tell
    // never calls back.
    virtual void onEntriesChanged(std::function<void()> changed) { static_cast<void>(changed); }
};

}  // namespace platform
