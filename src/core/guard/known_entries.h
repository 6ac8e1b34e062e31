// SPDX-License-Identifier: MIT
#pragma once

#include <QMap>
#include <QString>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "guard/entry_change.h"

namespace guard {

// The authorized entries as they stood when the list was taken (the snapshot, or a reading of
// the administrator's list): each one's dial identity and what it dialed, for people. A
// connection is authorized by its entry only while it carries the identity the entry had then;
// where the service tells no identity, the name alone decides. An entry rewritten since is told
// once for each new identity it takes, and again only after it has been put back. Several
// entries may carry one name (two profiles called alike): each of them authorizes.
class KnownEntries {
  public:
    struct Entry {
        std::string identity;
        std::string dial;
    };

    // Keeps the entries of `names` that `authorized` holds, with the identities and dials the
    // service gave beside them (each list as long as `names`, or not told at all), taken
    // `since` then. Forgets what was kept and told before.
    void take(const std::vector<std::string>& names, const std::vector<std::string>& identities,
              const std::vector<std::string>& dials,
              const std::unordered_set<std::string>& authorized,
              EntryChange::Since since = EntryChange::Since::Start);

    // Keeps, beside those taken, the entries of this listing of the phonebook called `name`, as
    // they stand now: a name authorized later, whose next connection is to be its entry as it
    // was then.
    void add(const std::string& name, const std::vector<std::string>& names,
             const std::vector<std::string>& identities, const std::vector<std::string>& dials);

    // Whether a connection of `name` with `identity` is its entry as it was taken.
    bool authorizes(const std::string& name, const std::string& identity) const;

    // The change that makes an authorized entry's connection of `identity` refused, with what
    // the entry dialed (what it dials now is the connection's to tell): none when the entry is
    // unknown or had no identity, when the identity is the one taken, or when it is one that no
    // entry describes (a connection of its own, not a change of the entry).
    std::optional<EntryChange> changeOf(const std::string& name, const std::string& identity) const;

    // The entries whose identity in this listing of the phonebook differs from the one taken and
    // was not told yet. An entry no longer listed has not changed.
    std::vector<EntryChange> changedSince(const std::vector<std::string>& names,
                                          const std::vector<std::string>& identities,
                                          const std::vector<std::string>& dials);

    // What each name taken dials, where that could be read; the dials of entries called alike
    // joined, each once.
    QMap<QString, QString> dials() const;
    const std::map<std::string, std::vector<Entry>>& entries() const { return entries_; }

  private:
    bool hasIdentity(const std::string& name) const;
    bool isTaken(const std::string& name, const std::string& identity) const;
    std::string dialOf(const std::string& name) const;

    std::map<std::string, std::vector<Entry>> entries_;
    EntryChange::Since since_ = EntryChange::Since::Start;
    // The identities told as changes, for each name changed and not put back since.
    std::map<std::string, std::unordered_set<std::string>> told_;
};

}  // namespace guard
