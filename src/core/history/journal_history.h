// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "history/history_entry.h"

namespace history {

// The last events of the record, read from the systemd journal through its own library.
//
// Only entries that their writer could not have forged are taken: those of the program
// (SYSLOG_IDENTIFIER=dialsentry) written as the user who reads them, and those of the system
// service (dialsentryd) written as root. The journal itself sets _UID from the sender's
// credentials; any other user or program can name itself dialsentry, but not change that.
class JournalHistory {
  public:
    enum class Outcome {
        Read,       // `entries` holds what was found, perhaps nothing
        NoJournal,  // there is no journal this user may read
        Failed,     // a journal is there but could not be read
    };
    struct Result {
        Outcome outcome = Outcome::Read;
        std::vector<HistoryEntry> entries;  // oldest first
        QString problem;                    // in Italian, for a result other than Read
    };

    // The machine's journal, in the files of /var/log/journal and /run/log/journal this user
    // may read: the system's and the user's own.
    static JournalHistory system();
    // These journal files and no other; no file at all is no journal.
    static JournalHistory files(QStringList paths);

    // The last `count` events, oldest first.
    Result last(int count) const;

  private:
    explicit JournalHistory(std::optional<QStringList> files);

    std::optional<QStringList> files_;  // none: the machine's journal
    uid_t reader_;
};

}  // namespace history
