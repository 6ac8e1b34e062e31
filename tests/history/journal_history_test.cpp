// SPDX-License-Identifier: MIT
// The history read from journal files the test makes: the last events of the program and its
// service, oldest first, nothing that another user or program wrote in their name, and a plain
// word when there is no journal or it cannot be read.

#include "history/journal_history.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "history/record_journal.h"

namespace {

using history::HistoryEntry;
using history::JournalHistory;
using testsupport::JournalFile;
using testsupport::kSecond;
using testsupport::kSomeTime;
using testsupport::programEvent;
using testsupport::serviceEvent;

// Checks which journal entries the reader gives back, in what order, and what it says of a file it
// cannot use. Tests on this fixture gather records in memory, let written() turn them into a file,
// and ask the reader for the last few. Unusable files are mostly covered by a table of cases that
// share one test body. A result has three parts that are checked against each other: the outcome,
// the entries, and a problem text for the user.
class JournalFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::readTimesInUtc();
        // Stops here if the temporary folder could not be made, rather than failing later with a
        // misleading message about the journal.
        ASSERT_TRUE(folder.isValid());
    }

    // The events added so far, as a journal file of their own.
    JournalHistory written() {
        // The path is fixed, so a test that needs two files at once must write the other one
        // itself.
        const QString path = folder.filePath(QStringLiteral("test.journal"));
        QString error;
        EXPECT_TRUE(journal.write(path, &error)) << error.toStdString();
        return JournalHistory::files({path});
    }

    // A hang-up of `name` at kSomeTime plus `seconds`, as the program records it.
    void addHangUp(int seconds, const QByteArray& name) {
        journal.add(kSomeTime + seconds * kSecond,
                    programEvent({{"MESSAGE", "CONNESSIONE INTERROTTA! " + name},
                                  {"DIALSENTRY_EVENT", "hang-up"},
                                  {"DIALSENTRY_CONNECTION", name},
                                  {"DIALSENTRY_HUNG_UP", name}}));
    }

    // One text per entry, in the order read, with several names joined by commas. Comparing the
    // whole list checks order, number and selection at once.
    static QStringList namesOf(const JournalHistory::Result& read) {
        QStringList names;
        for (const HistoryEntry& entry : read.entries) names << entry.names.join(u',');
        return names;
    }

    QTemporaryDir folder;
    JournalFile journal;
};

TEST_F(JournalFiles, TheLastEventsComeOldestFirstWithTheirTimeAndFields) {
    // Events C0 to C4, one second apart. The last three are picked from the end but given oldest
    // first: C2, C3, C4. C4 is four seconds after 22:13:20, hence 22:13:24.
    for (int second = 0; second < 5; ++second) addHangUp(second, "C" + QByteArray::number(second));

    const JournalHistory::Result read = written().last(3);

    ASSERT_EQ(read.outcome, JournalHistory::Outcome::Read);
    EXPECT_EQ(namesOf(read),
              (QStringList{QStringLiteral("C2"), QStringLiteral("C3"), QStringLiteral("C4")}));
    EXPECT_EQ(read.entries.back().timeText(), QStringLiteral("2023-11-14 22:13:24"));
    EXPECT_EQ(read.entries.back().event, QStringLiteral("Connessione interrotta"));
    EXPECT_EQ(read.entries.back().message, QStringLiteral("CONNESSIONE INTERROTTA! C4"));
    EXPECT_TRUE(read.problem.isEmpty());
}

TEST_F(JournalFiles, AskingForMoreThanThereIsGivesAll) {
    addHangUp(0, "Casa");
    addHangUp(1, "Ufficio");

    // The number asked for is an upper limit: two events for a limit of 100 is no error.
    EXPECT_EQ(namesOf(written().last(100)),
              (QStringList{QStringLiteral("Casa"), QStringLiteral("Ufficio")}));
}

TEST_F(JournalFiles, TheProgramAndTheServiceAreReadTogetherInTimeOrder) {
    addHangUp(0, "Casa");
    // Placed between two events of the program, so the order shows that both senders are merged by
    // time and not listed one after the other.
    journal.add(kSomeTime + kSecond,
                serviceEvent({{"DIALSENTRY_EVENT", "hang-up"}, {"DIALSENTRY_CONNECTION", "Rete"}}));
    addHangUp(2, "Ufficio");

    const JournalHistory::Result read = written().last(10);

    EXPECT_EQ(namesOf(read), (QStringList{QStringLiteral("Casa"), QStringLiteral("Rete"),
                                          QStringLiteral("Ufficio")}));
    ASSERT_EQ(read.entries.size(), 3U);
    // The suffix is what tells the service's event from the same one of the program.
    EXPECT_EQ(read.entries[1].event, QStringLiteral("Connessione interrotta (servizio)"));
}

// Anyone may send an entry that names itself dialsentry; the user who sent it is set by the
// journal and cannot be forged.
TEST_F(JournalFiles, EntriesOfOtherProgramsOrInAnotherUsersNameAreLeftOut) {
    // One above the user running the test, so it is not the user programEvent() takes by default,
    // nor root, whom serviceEvent() takes.
    const uid_t someoneElse = ::getuid() + 1;
    addHangUp(0, "Casa");
    // The right identifier with the wrong user: the name alone is not enough.
    journal.add(kSomeTime + 1 * kSecond,
                programEvent({{"DIALSENTRY_EVENT", "hang-up"}, {"DIALSENTRY_CONNECTION", "Finto"}},
                             someoneElse));
    // The service's identifier counts only when root sent the entry.
    journal.add(kSomeTime + 2 * kSecond,
                serviceEvent({{"DIALSENTRY_EVENT", "hang-up"}, {"DIALSENTRY_CONNECTION", "Falso"}},
                             someoneElse));
    // The reverse case: the right user and all the fields of an event, but another program's
    // identifier.
    journal.add(kSomeTime + 3 * kSecond, {{"SYSLOG_IDENTIFIER", "sshd"},
                                          {"_UID", testsupport::userId(::getuid())},
                                          {"DIALSENTRY_EVENT", "hang-up"},
                                          {"DIALSENTRY_CONNECTION", "Altro"}});
    // No user at all: an entry whose sender is unknown is left out as well.
    journal.add(kSomeTime + 4 * kSecond,
                {{"SYSLOG_IDENTIFIER", "dialsentry"}, {"DIALSENTRY_CONNECTION", "Anonimo"}});
    // A genuine event after the four rejected ones shows that they are skipped and do not end the
    // reading.
    addHangUp(5, "Ufficio");

    EXPECT_EQ(namesOf(written().last(100)),
              (QStringList{QStringLiteral("Casa"), QStringLiteral("Ufficio")}));
}

TEST_F(JournalFiles, NoEventIsReadAsNothing) {
    journal.add(kSomeTime, {{"SYSLOG_IDENTIFIER", "sshd"}, {"_UID", "0"}, {"MESSAGE", "x"}});

    const JournalHistory::Result read = written().last(100);

    // Nothing found in a readable journal still counts as Read; NoJournal is kept for when there
    // is no file.
    EXPECT_EQ(read.outcome, JournalHistory::Outcome::Read);
    EXPECT_TRUE(read.entries.empty());
}

TEST_F(JournalFiles, ANameWithALineBreakComesBackEscaped) {
    // What follows the line break looks just like a row of the printed table. Unescaped, it would
    // show as an event that never took place.
    addHangUp(0, "Casa\n2023-11-14 22:00:00  Avvio");

    const JournalHistory::Result read = written().last(1);

    ASSERT_EQ(read.entries.size(), 1U);
    // The break has become six plain characters, a backslash and u000a, and the name is still one
    // name.
    EXPECT_EQ(read.entries[0].names,
              QStringList{QStringLiteral("Casa\\u000a2023-11-14 22:00:00  Avvio")});
}

TEST_F(JournalFiles, SeveralFilesAreReadAsOne) {
    addHangUp(0, "Casa");
    // Called for the file it leaves at test.journal; the reading below opens that path together
    // with the second one.
    const JournalHistory first = written();
    JournalFile second;
    second.add(kSomeTime + kSecond, programEvent({{"DIALSENTRY_EVENT", "hang-up"},
                                                  {"DIALSENTRY_CONNECTION", "Ufficio"}}));
    const QString secondPath = folder.filePath(QStringLiteral("second.journal"));
    QString error;
    ASSERT_TRUE(second.write(secondPath, &error)) << error.toStdString();

    const JournalHistory::Result read =
        JournalHistory::files({folder.filePath(QStringLiteral("test.journal")), secondPath})
            .last(10);

    EXPECT_EQ(namesOf(read), (QStringList{QStringLiteral("Casa"), QStringLiteral("Ufficio")}));
}

// One unusable file and what the reader must say of it. The name also becomes part of the test's
// name.
struct BadJournal {
    const char* name;
    QByteArray content;  // none: the file is not there
    // Needed besides the content, because a missing file and an empty one both have no bytes yet
    // give different outcomes: NoJournal and Failed.
    bool exists;
    JournalHistory::Outcome outcome;
    // UTF-8, as the texts hold accented letters, so it has to be read with fromUtf8 before
    // comparing.
    const char* problem;
};

// GoogleTest finds this by the type's namespace and prints the case by its name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const BadJournal& bad, std::ostream* out) {
    *out << bad.name;
}

class BadJournals : public ::testing::TestWithParam<BadJournal> {};

TEST_P(BadJournals, AreToldPlainly) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bad.journal"));
    // The file object ends with this block, which flushes and closes it, so the reader below finds
    // the full content on disk.
    if (GetParam().exists) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().content);
    }

    const JournalHistory::Result read = JournalHistory::files({path}).last(100);

    EXPECT_EQ(read.outcome, GetParam().outcome);
    EXPECT_TRUE(read.entries.empty());
    EXPECT_EQ(read.problem, QString::fromUtf8(GetParam().problem));
}

// The last argument names each case after its own name field. GoogleTest takes only letters,
// digits and underscores there, and no name twice, so a new case needs a name such as "TextFile",
// without spaces.
INSTANTIATE_TEST_SUITE_P(
    Files, BadJournals,
    ::testing::Values(
        BadJournal{"Missing",
                   {},
                   false,
                   JournalHistory::Outcome::NoJournal,
                   "Impossibile leggere il registro degli eventi: file inesistente"},
        BadJournal{"Empty",
                   {},
                   true,
                   JournalHistory::Outcome::Failed,
                   "Impossibile leggere il registro degli eventi: non è un file del journal "
                   "valido"},
        BadJournal{"Garbage", QByteArray(4096, '\x5a'), true, JournalHistory::Outcome::Failed,
                   "Impossibile leggere il registro degli eventi: non è un file del journal "
                   "valido"},
        BadJournal{"TextFile", "SYSLOG_IDENTIFIER=dialsentry\nMESSAGE=x\n", true,
                   JournalHistory::Outcome::Failed,
                   "Impossibile leggere il registro degli eventi: non è un file del journal "
                   "valido"}),
    [](const auto& test) { return std::string(test.param.name); });

// An empty list of paths has the same outcome as a missing file. The wording is left open, but
// there must be some text to show.
TEST(JournalHistory, NoFileIsNoJournal) {
    const JournalHistory::Result read = JournalHistory::files({}).last(100);

    EXPECT_EQ(read.outcome, JournalHistory::Outcome::NoJournal);
    EXPECT_FALSE(read.problem.isEmpty());
}

// A journal cut short, as a full disk or a copy broken off leaves one: told, not half read.
TEST_F(JournalFiles, ACutFileIsToldPlainly) {
    for (int second = 0; second < 3; ++second) addHangUp(second, "C" + QByteArray::number(second));
    const QString path = folder.filePath(QStringLiteral("test.journal"));
    QString error;
    ASSERT_TRUE(journal.write(path, &error)) << error.toStdString();
    QFile file(path);
    // Works on a file that is not open, by its path. The first half stays as written, so the start
    // still looks like a journal and only the missing rest gives it away.
    ASSERT_TRUE(file.resize(file.size() / 2));

    const JournalHistory::Result read = JournalHistory::files({path}).last(100);

    EXPECT_EQ(read.outcome, JournalHistory::Outcome::Failed);
    // Events that may survive in the first half are not handed out either: the reader gives the
    // whole file or none of it.
    EXPECT_TRUE(read.entries.empty());
    EXPECT_EQ(read.problem, QStringLiteral("Impossibile leggere il registro degli eventi: non è un "
                                           "file del journal valido"));
}

}  // namespace
