// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "guard/authorized_list.h"
#include "guard/entry_change.h"
#include "guard/known_entries.h"
#include "guard/list_watcher.h"
#include "guard/listed_connection.h"
#include "platform/forms_runtime.h"
#include "platform/ras.h"

namespace guard {

// What decides which connections are authorized, apart from the watch that finds and hangs them
// up: the snapshot and the file it is written to, a kept snapshot, or the administrator's list
// and its watcher; and beside the names, the entries as they stood when the list was taken (see
// KnownEntries). It reads the phonebook through the Remote Access layer it is given, and no
// active connection: a check hands it those it found, to be judged.
class ListKeeper final : public QObject {
    Q_OBJECT
  public:
    // How the list judges one active connection.
    enum class Verdict {
        Authorized,
        Unlisted,   // no line holds its name, or it has none
        Rewritten,  // its name is listed, its entry dials otherwise than when the list was taken
    };

    ListKeeper(platform::RemoteAccess& ras, platform::FormsRuntime runtime, AuthorizedList list);

    // From now on the names come from `list`: a kept snapshot or the administrator's list is read
    // at once; a new snapshot is the watch's to take (see takesSnapshot).
    void use(const AuthorizedList& list);
    bool takesSnapshot() const {
        return list_.kind == AuthorizedList::Kind::Snapshot && list_.path.isEmpty();
    }
    // The snapshot of these names of the phonebook, written to the list's file.
    void takeSnapshot(const std::vector<std::string>& names);
    // The authorized entries as a keeper of the list kept them beside it.
    void restoreKnownEntries(const std::vector<std::string>& names,
                             const std::vector<std::string>& identities,
                             const std::vector<std::string>& dials);
    // The authorized entries the phonebook now shows rewritten, each new identity once.
    std::vector<EntryChange> changedEntries();

    // One check begins: the administrator's list is read again when it is due.
    void checkBegins();
    // The verdict on each of `active`, in order. A snapshot's file is read whole, letting pending
    // events run; a list that cannot be used authorizes nothing.
    std::vector<Verdict> judge(const std::vector<ListedConnection>& active);
    // The change behind a Rewritten verdict, with what the connection dials now.
    std::optional<EntryChange> changeOf(const ListedConnection& connection);

    // Why `name` cannot be authorized, or an empty text when it can.
    QString refusal(const std::string& name) const;
    // Authorizes `name` (see Watch::authorize); answers why the file did not take it, or nothing.
    QString add(const std::string& name);

    // For a guard that checks on change: the snapshot's file is watched too, and changed() tells
    // of a change of the list's file or folder as it comes.
    void watchOnChange();
    // Whether a change of the list may go untold unless the guard looks again: its folder is not
    // watched, or an administrator's list was told changed and not read yet, or is being written.
    bool seenOnlyByAsking();
    // A check has judged with the list as it stands: only a later change of a snapshot counts.
    void checked();
    const AuthorizedList& list() const { return list_; }
    QString filePath() const {
        return list_.kind == AuthorizedList::Kind::Snapshot ? filePath_ : list_.path;
    }
    const QStringList& names() const { return names_; }
    ListProblem problem() const { return problem_; }
    const KnownEntries& knownEntries() const { return known_; }

  Q_SIGNALS:
    void phonebookEmpty();
    void entriesListed(const QStringList& names);
    void snapshotTaken(const QString& filePath, int entryCount);
    void snapshotNotSaved(const QString& message);
    void authorizedListChanged(const QStringList& names, guard::ListProblem problem);
    // On change (see watchOnChange), the system told of a change of the list's file or folder.
    void changed();

  private:
    void keepEntries(const std::vector<std::string>& names,
                     const std::unordered_set<std::string>& authorized);
    bool administratorListDue();
    void readAdministratorList();
    void readKeptSnapshot();
    QString saveSnapshot(const std::vector<std::string>& names);
    void listEarlierSnapshot();
    void readAuthorizedFile(std::unordered_map<std::string_view, bool>& names);

    platform::RemoteAccess& ras_;
    platform::FormsRuntime runtime_;
    AuthorizedList list_;
    QString filePath_;
    QStringList names_;
    std::unordered_set<std::string> administratorNames_;
    ListProblem problem_ = ListProblem::None;
    bool listRead_ = false;
    // The administrator's list is read again when the system says a write of it or a change of
    // its folder is complete, and at least every kListReadEvery checks besides, in case a change
    // was not told; never while a write of it is under way.
    ListWatcher watcher_;
    int checksSinceListRead_ = 0;
    bool onChange_ = false;
    KnownEntries known_;
};

}  // namespace guard
