// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <QString>

#include "guard/file_replacement.h"

namespace guard {

// Why a list of authorized connections cannot be used. Each one authorizes nothing.
enum class ListProblem {
    None,
    Missing,     // there is no such file
    Unreadable,  // it cannot be opened, or it is no regular file of a sensible size
    Unsafe,      // someone other than its owner could change it (an administrator's list only)
    NotSaved,    // the snapshot could not be written, and no list of an earlier run is there
};

// The problem in the words of the record and the hover text, and as a record's field value
// ("missing", "unreadable", "unsafe", "not-saved"; "ok" for none).
QString listProblemText(ListProblem problem);
QString listProblemKey(ListProblem problem);

// Where the watch finds the names it authorizes.
//
// - The snapshot: Dialsentry.dat, written by the watch at its start from the phonebook. Every
//   line is a name.
// - An administrator's list, which the watch only reads: one name a line, a line starting with
//   "#" is a comment. It counts only while the file and its folder belong to root and no one else
//   may write them; otherwise it authorizes nothing. Its names are the authorized entries, and
//   each edit is a new snapshot of the profiles that carry them.
//
// The snapshot is read afresh by every check that finds a connection; an administrator's list
// whenever the system tells of a complete change to it or its folder (see ListWatcher), and at
// least once a minute besides, never in the middle of a write.
// Either way an edit counts within a second.
struct AuthorizedList {
    enum class Kind { Snapshot, Administrator };

    static AuthorizedList snapshot() {
        return {Kind::Snapshot, {}, 0, LinkInPlace::Followed, false};
    }
    // The service's, kept over its restarts: a link in its state folder is neither written
    // through nor read.
    static AuthorizedList serviceSnapshot() {
        return {Kind::Snapshot, {}, 0, LinkInPlace::Replaced, true};
    }
    // A snapshot taken at an earlier start and kept in `path`: its names are used as they are,
    // and no new snapshot is taken (the service's, which only its administrator widens).
    static AuthorizedList keptSnapshot(const QString& path) {
        return {Kind::Snapshot, path, 0, LinkInPlace::Replaced, true};
    }
    static AuthorizedList administrator(const QString& path, uid_t owner = 0) {
        return {Kind::Administrator, path, owner, LinkInPlace::Replaced, false};
    }

    Kind kind = Kind::Snapshot;
    QString path;     // the administrator's list, or a kept snapshot; a new snapshot's place is
                      // chosen when it is taken
    uid_t owner = 0;  // who must own an administrator's list: root, but for tests
    LinkInPlace snapshotLink = LinkInPlace::Followed;  // what a link in the snapshot's place is
    bool kept = false;  // a snapshot kept over restarts, widened only by the administrator
};

}  // namespace guard
