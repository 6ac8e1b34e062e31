// SPDX-License-Identifier: MIT
// `dialsentry --history` as a user runs it: the program reads the machine's journal folders,
// so it runs in a mount namespace of its own (unshare, root only) where /var/log/journal and
// /run/log/journal are the test's folders and /run and /var/log are empty otherwise. It runs with
// no display: a window, had one been made, would end it with a fault.

#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "history/record_journal.h"

namespace {

using testsupport::kSecond;
using testsupport::kSomeTime;
using testsupport::programEvent;

// Mounts what the journal folders should be, then runs the program with the given arguments.
constexpr char kInNamespace[] =
    "mount -t tmpfs tmpfs /run && mount -t tmpfs tmpfs /var/log && "
    "mkdir -p /run/log/journal /var/log/journal && "
    "mount --bind \"$1\" /var/log/journal && mount --bind \"$2\" /run/log/journal && "
    "shift 3 && exec \"$0\" \"$@\"";

// What one run left behind, filled by run() once the process is over. When crashed is true the
// status says nothing, so tests that expect a normal end check crashed as well.
struct Outcome {
    int status = -1;
    bool crashed = false;
    QString out;
    QString err;
};

class HistoryProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip leaves SetUp at once and the test body does not run, so a machine without root or
        // unshare reports a skip and not a failure.
        if (::geteuid() != 0) GTEST_SKIP() << "a mount namespace of its own needs root";
        if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty()) {
            GTEST_SKIP() << "unshare is not installed";
        }
        // Both folders must exist even for a test that writes no journal: mounting a folder that
        // is not there fails, and the chain of && in kInNamespace would stop before the program
        // starts.
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("persistent")));
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("runtime")));
    }

    QString persistent() const { return folder.filePath(QStringLiteral("persistent")); }
    QString runtime() const { return folder.filePath(QStringLiteral("runtime")); }

    // The journal of this machine is kept under its machine id.
    void writeJournal(const QString& root, const QString& name) {
        QFile machineId(QStringLiteral("/etc/machine-id"));
        ASSERT_TRUE(machineId.open(QIODevice::ReadOnly));
        // The script mounts nothing over /etc, so the program sees the same id. The file ends with
        // a line break, which must not get into the folder's name.
        const QString machine = QString::fromLatin1(machineId.readAll().trimmed());
        ASSERT_TRUE(QDir(root).mkpath(machine));
        QString error;
        ASSERT_TRUE(journal.write(root + u'/' + machine + u'/' + name, &error))
            << error.toStdString();
    }

    Outcome run(const QStringList& arguments) const {
        // Starts empty, so the program gets just the variables set here: DISPLAY is not passed on,
        // and neither are the language or time zone of whoever runs the test.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        environment.insert(QStringLiteral("HOME"), folder.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QProcess process;
        process.setProcessEnvironment(environment);
        // After "sh -c" and the script, the next word becomes $0 and the following ones $1, $2 and
        // $3: the program, the two folders and a "-" as filler. "shift 3" drops the last three, so
        // with --history 2 the script ends in exec of the program with just those two words.
        // Private propagation keeps the mounts from reaching the machine outside.
        process.start(
            QStringLiteral("unshare"),
            QStringList{QStringLiteral("--mount"), QStringLiteral("--propagation"),
                        QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                        QString::fromLatin1(kInNamespace), QStringLiteral(DIALSENTRY_EXECUTABLE),
                        persistent(), runtime(), QStringLiteral("-")} +
                arguments);
        Outcome seen;
        // unshare and the shell each replace themselves with the next program, so the kill hits
        // whatever is running at that point. A killed process counts as a crash exit, so a run
        // that hangs shows up as crashed.
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
        }
        seen.crashed = process.exitStatus() == QProcess::CrashExit;
        seen.status = process.exitCode();
        seen.out = QString::fromUtf8(process.readAllStandardOutput());
        seen.err = QString::fromUtf8(process.readAllStandardError());
        return seen;
    }

    QTemporaryDir folder;
    testsupport::JournalFile journal;
};

TEST_F(HistoryProcess, PrintsTheLastEventsOfBothFoldersAndEnds) {
    journal.add(kSomeTime,
                programEvent({{"DIALSENTRY_EVENT", "start"}, {"DIALSENTRY_BACKEND", "pppd"}}));
    journal.add(kSomeTime + kSecond,
                programEvent({{"DIALSENTRY_EVENT", "hang-up"}, {"DIALSENTRY_CONNECTION", "Casa"}}));
    writeJournal(persistent(), QStringLiteral("system.journal"));
    // Emptied so that the second file holds the service's event alone; otherwise the first two
    // would be in both folders.
    journal = {};
    journal.add(kSomeTime + 2 * kSecond,
                testsupport::serviceEvent({{"DIALSENTRY_EVENT", "power-off"},
                                           {"DIALSENTRY_TIME", "23:30"},
                                           {"DIALSENTRY_RESULT", "refused"},
                                           {"DIALSENTRY_REASON", "accesso negato"}}));
    writeJournal(runtime(), QStringLiteral("system.journal"));

    // Three events lie in the two folders; a limit of 2 drops the start at 22:13:20 and keeps one
    // event from each.
    const Outcome outcome = run({QStringLiteral("--history"), QStringLiteral("2")});

    EXPECT_FALSE(outcome.crashed);
    EXPECT_EQ(outcome.status, 0) << outcome.err.toStdString();
    // The power-off has no connection, yet its reason stays under "Motivo": the empty cell is
    // filled to 13 characters, which with the two before it makes 15 spaces.
    EXPECT_EQ(outcome.out,
              QStringLiteral(
                  "Data e ora           Evento                                       Connessioni  "
                  "Motivo\n"
                  "2023-11-14 22:13:21  Connessione interrotta                       Casa\n"
                  "2023-11-14 22:13:22  Spegnimento alle 23:30 rifiutato (servizio)               "
                  "accesso negato\n"));
    EXPECT_TRUE(outcome.err.isEmpty()) << outcome.err.toStdString();
}

TEST_F(HistoryProcess, WithoutAJournalSaysSoAndEndsWithStatusOne) {
    // Both folders are there but empty, and no count is given: leaving it out is allowed, so the
    // run gets as far as looking for a journal.
    const Outcome outcome = run({QStringLiteral("--history")});

    EXPECT_FALSE(outcome.crashed);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.out.isEmpty());
    EXPECT_EQ(outcome.err,
              QStringLiteral("dialsentry: Nessun registro degli eventi: né /var/log/journal né "
                             "/run/log/journal contengono un journal che questo utente possa "
                             "leggere.\n"));
}

TEST_F(HistoryProcess, ABadCountIsAMistake) {
    // The folders are empty here too, so status 2 and not 1 shows that the bad count is reported
    // rather than the lack of a journal.
    const Outcome outcome = run({QStringLiteral("--history"), QStringLiteral("0")});

    EXPECT_EQ(outcome.status, 2);
    // Only the start is compared, so more text may follow this line.
    EXPECT_TRUE(outcome.err.startsWith(
        QStringLiteral("dialsentry: numero di eventi non valido: 0 (da 1 in su)\n")))
        << outcome.err.toStdString();
}

}  // namespace
