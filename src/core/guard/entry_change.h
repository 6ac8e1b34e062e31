// SPDX-License-Identifier: MIT
#pragma once

#include <QMetaType>
#include <string>

namespace guard {

// An authorized entry that dials or runs something else than it did when its identity was
// taken: what it dialed then and what it dials now, for people, each empty where it could not be
// read.
struct EntryChange {
    // When the identity was taken: at the start (the window's snapshot), when the administrator's
    // list was read, or with the service's snapshot, which it keeps over its restarts; the entry
    // stays refused until the next start, the next reading, or the administrator's next snapshot.
    enum class Since { Start, ListRead, KeptSnapshot };

    std::string name;
    std::string dialBefore;
    std::string dialAfter;
    Since since = Since::Start;

    // Whether the two dials say what changed: both read, and not the same.
    bool dialsDiffer() const;
    // Whether both are phone numbers (digits, the keypad's signs, pauses), not an APN or a host.
    bool dialsAreNumbers() const;

    friend bool operator==(const EntryChange&, const EntryChange&) = default;
};

}  // namespace guard

Q_DECLARE_METATYPE(guard::EntryChange)
