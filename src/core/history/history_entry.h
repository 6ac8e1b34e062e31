// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace history {

// One event of the record as the history shows it: when, what, which connections and why.
// Every text comes from the journal, where anyone who writes as this user could have put it:
// each is made printable (shell::printableText) and cut to what one line can show.
struct HistoryEntry {
    // The fields of one journal entry, a name once for each of its values.
    using Fields = QList<std::pair<QByteArray, QByteArray>>;

    static constexpr qsizetype kLongestText = 256;

    QDateTime time;
    QString event;      // for people: "Connessione interrotta", "Avvio (pppd)", ...
    QStringList names;  // the connections it concerns
    QString reason;     // why a hang-up or a power-off failed
    QString message;    // the record's own sentence

    // Local time, to the second, as a sortable text; a dash when the journal gave none.
    QString timeText() const;

    // The event written by the program (SYSLOG_IDENTIFIER=dialsentry) or by the system service
    // (dialsentryd), from its DIALSENTRY_* fields and its MESSAGE.
    static HistoryEntry fromFields(const Fields& fields, const QDateTime& time);
};

}  // namespace history
