// SPDX-License-Identifier: MIT
// `dialsentry --history` as the terminal shows it.

#include "history/history_printout.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "history/record_journal.h"

namespace {

using history::HistoryEntry;
using history::historyPrintout;
using history::historyTable;
using history::JournalHistory;

// Checks the text that the history prints on a terminal, at two levels. The table tests build
// their entries by hand with this helper and compare the layout alone, with no journal behind it.
// The fixture's tests go the longer way: they add records, have written() put them in a journal
// file, and give the reader of that file to the printout, then compare text and exit status
// together. Records must be added before written() is called, since that call puts them on disk.
HistoryEntry entry(const char* time, const char* event, QStringList names = {},
                   const char* reason = "") {
    HistoryEntry made;
    // An empty text gives an invalid date, which is how a test gets an event without a time.
    made.time = QDateTime::fromString(QString::fromLatin1(time), Qt::ISODate);
    made.event = QString::fromUtf8(event);
    made.names = std::move(names);
    made.reason = QString::fromUtf8(reason);
    return made;
}

TEST(HistoryTable, LinesUpItsColumnsUnderAHeading) {
    const QString table = historyTable({entry("2026-12-15T10:30:00", "Avvio (pppd)"),
                                        entry("2026-12-15T10:31:05", "Connessione interrotta",
                                              {QStringLiteral("Casa"), QStringLiteral("Ufficio")}),
                                        entry("2026-12-15T10:32:10", "Interruzione non riuscita",
                                              {QStringLiteral("Casa")}, "accesso negato")});

    // A column is as wide as its widest cell plus two spaces: "Interruzione non riuscita" has 25
    // characters, so names start 27 after the event. Empty cells at a row's end leave no trailing
    // spaces.
    EXPECT_EQ(table, QStringLiteral(
                         "Data e ora           Evento                     Connessioni    Motivo\n"
                         "2026-12-15 10:30:00  Avvio (pppd)\n"
                         "2026-12-15 10:31:05  Connessione interrotta     Casa, Ufficio\n"
                         "2026-12-15 10:32:10  Interruzione non riuscita  Casa           accesso "
                         "negato\n"));
}

TEST(HistoryTable, AnEventWithoutATimeKeepsTheColumns) {
    const QString table = historyTable(
        {entry("", "Avvio", {QStringLiteral("Casa")}), entry("2026-12-15T10:31:05", "Avvio")});

    const QStringList lines = table.split(u'\n');
    // Heading and two rows; without them the indexing below would run past the list.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[1].indexOf(QStringLiteral("Avvio")), lines[2].indexOf(QStringLiteral("Avvio")));
    EXPECT_TRUE(lines[1].startsWith(u'-'));
}

class Printout : public ::testing::Test {
  protected:
    void SetUp() override { testsupport::readTimesInUtc(); }

    JournalHistory written() {
        const QString path = folder.filePath(QStringLiteral("test.journal"));
        QString error;
        // EXPECT, not ASSERT: an ASSERT returns nothing and cannot stand in a method with a
        // result.
        EXPECT_TRUE(journal.write(path, &error)) << error.toStdString();
        return JournalHistory::files({path});
    }

    QTemporaryDir folder;
    testsupport::JournalFile journal;
};

TEST_F(Printout, TheLastEventsOnStdoutWithStatusZero) {
    // Seconds 0 to 3 with a limit of 2 leave SIG2 and SIG3, printed oldest first.
    for (int second = 0; second < 4; ++second) {
        journal.add(
            testsupport::kSomeTime + second * testsupport::kSecond,
            testsupport::programEvent({{"DIALSENTRY_EVENT", "end"},
                                       {"DIALSENTRY_CAUSE", "signal"},
                                       {"DIALSENTRY_SIGNAL", "SIG" + QByteArray::number(second)}}));
    }

    const desktop::CommandLine::Exit exit = historyPrintout(written(), 2);

    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(exit.text,
              QStringLiteral("Data e ora           Evento                  Connessioni  Motivo\n"
                             "2023-11-14 22:13:22  Termine (segnale SIG2)\n"
                             "2023-11-14 22:13:23  Termine (segnale SIG3)\n"));
}

TEST_F(Printout, NoEventIsSaidWithStatusZero) {
    // A readable journal that holds only another program's entry: no event is not an error.
    journal.add(testsupport::kSomeTime, {{"SYSLOG_IDENTIFIER", "sshd"}, {"_UID", "0"}});

    const desktop::CommandLine::Exit exit = historyPrintout(written(), 100);

    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(exit.text, QStringLiteral("Nessun evento di Dialsentry nel registro.\n"));
}

TEST_F(Printout, NoJournalIsSaidOnStderrWithStatusOne) {
    // written() is not called, so no file is there.
    const desktop::CommandLine::Exit exit = historyPrintout(
        JournalHistory::files({folder.filePath(QStringLiteral("none.journal"))}), 100);

    EXPECT_EQ(exit.status, 1);
    EXPECT_EQ(exit.text, QStringLiteral("dialsentry: Impossibile leggere il registro degli eventi: "
                                        "file inesistente\n"));
}

}  // namespace
