// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <QString>

namespace guard {

// Where the watch finds the names it authorizes.
//
// - The snapshot: Dialsentry.dat, written by the watch at its start from the phonebook. Every
//   line is a name.
// - An administrator's list, which the watch only reads: one name a line, a line starting with
//   "#" is a comment. It counts only while the file and its folder belong to root and no one else
//   may write them; otherwise it authorizes nothing. Its names are the authorized entries, and
//   each edit is a new snapshot of the profiles that carry them.
//
// Every check reads the list afresh, so an edit counts within a second.
struct AuthorizedList {
    enum class Kind { Snapshot, Administrator };

    static AuthorizedList snapshot() { return {Kind::Snapshot, {}, 0}; }
    static AuthorizedList administrator(const QString& path, uid_t owner = 0) {
        return {Kind::Administrator, path, owner};
    }

    Kind kind = Kind::Snapshot;
    QString path;     // the administrator's list; the snapshot's place is chosen at its start
    uid_t owner = 0;  // who must own an administrator's list: root, but for tests
};

}  // namespace guard
