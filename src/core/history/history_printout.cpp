// SPDX-License-Identifier: MIT
#include "history/history_printout.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>

namespace history {
namespace {

constexpr int kNoJournalStatus = 1;

using Row = std::array<QString, 4>;

Row rowOf(const HistoryEntry& entry) {
    return {entry.timeText(), entry.event, entry.names.join(QStringLiteral(", ")), entry.reason};
}

}  // namespace

QString historyTable(const std::vector<HistoryEntry>& entries) {
    std::vector<Row> rows{{QCoreApplication::translate("history", "Data e ora"),
                           QCoreApplication::translate("history", "Evento"),
                           QCoreApplication::translate("history", "Connessioni"),
                           QCoreApplication::translate("history", "Motivo")}};
    for (const HistoryEntry& entry : entries) rows.push_back(rowOf(entry));

    std::array<qsizetype, 3> widths{};
    for (const Row& row : rows) {
        for (std::size_t column = 0; column < widths.size(); ++column) {
            widths[column] = std::max(widths[column], row[column].size());
        }
    }
    QString table;
    for (const Row& row : rows) {
        QString line;
        for (std::size_t column = 0; column < widths.size(); ++column) {
            line += row[column].leftJustified(widths[column]) + QStringLiteral("  ");
        }
        line += row[3];
        while (line.endsWith(u' ')) line.chop(1);
        table += line + u'\n';
    }
    return table;
}

desktop::CommandLine::Exit historyPrintout(const JournalHistory& journal, int count) {
    const JournalHistory::Result read = journal.last(count);
    if (read.outcome != JournalHistory::Outcome::Read) {
        return {kNoJournalStatus,
                QCoreApplication::translate("history", "dialsentry: %1\n").arg(read.problem)};
    }
    if (read.entries.empty()) {
        return {0, QCoreApplication::translate("history",
                                               "Nessun evento di Dialsentry nel registro.\n")};
    }
    return {0, historyTable(read.entries)};
}

}  // namespace history
