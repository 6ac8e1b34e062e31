// SPDX-License-Identifier: MIT
// A guard whose list is an administrator's file: read at every check, never written, used only
// while no one but its owner could have changed it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <string_view>
#include <thread>

#include "doubles/watch_harness.h"

namespace {

using doubles::WatchHarness;
using Handles = std::vector<platform::RasHandle>;

const QString kInterrupted = QStringLiteral("CONNESSIONE INTERROTTA!");

QString active(const char* name) {
    return QStringLiteral("Connessione attiva: ") + QString::fromUtf8(name);
}

// An administrator's folder with its list, owned by the user running the test (root in CI) and
// writable by no one else; the guard is told to trust that owner.
class AdministratorList : public ::testing::Test {
  protected:
    AdministratorList() {
        QDir(root.path()).mkdir(QStringLiteral("dialsentry"));
        ::chmod(QFile::encodeName(folder()).constData(), 0755);
        harness.list = guard::AuthorizedList::administrator(file(), ::geteuid());
        harness.ras.entries = {"Casa", "Lavoro", "Nuova"};
        harness.ras.entryIdentityAnswers = {"uuid-casa", "uuid-lavoro", "uuid-nuova"};
    }

    QString folder() const { return root.filePath(QStringLiteral("dialsentry")); }
    QString file() const { return folder() + QStringLiteral("/authorized"); }

    // Writes the list, and lets the system's word of the change arrive, as it does between two
    // checks.
    void write(const QByteArray& bytes, mode_t mode = 0644) {
        QFile list(file());
        ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
        list.write(bytes);
        list.close();
        ASSERT_EQ(::chmod(QFile::encodeName(file()).constData(), mode), 0);
        QTest::qWait(50);
    }

    guard::Watch& start() {
        guard::Watch& watch = harness.create();
        QObject::connect(&watch, &guard::Watch::authorizedListChanged,
                         [this](const QStringList& names, guard::ListProblem problem) {
                             changes.push_back({names, problem});
                         });
        watch.start();
        return watch;
    }

    QTemporaryDir root;
    WatchHarness harness;
    std::vector<std::pair<QStringList, guard::ListProblem>> changes;
};

TEST_F(AdministratorList, CommentsAndBothLineEndsAreRead) {
    write("# the office's connections\r\nCasa\r\n\n#Lavoro\nLavoro\n");
    guard::Watch& watch = start();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].first, (QStringList{"Casa", "Lavoro"}));
    EXPECT_EQ(changes[0].second, guard::ListProblem::None);
    EXPECT_EQ(watch.authorizedNames(), (QStringList{"Casa", "Lavoro"}));

    harness.ras.connections = {{1, "Casa"}, {2, "Lavoro"}};
    harness.ras.identities = {{1, "uuid-casa"}, {2, "uuid-lavoro"}};
    watch.tmrConn_Timer();
    EXPECT_EQ(harness.status, active("Casa"));
    EXPECT_TRUE(harness.ras.hungUp().empty());

    // A comment line is no name, and "#Lavoro" authorizes nothing.
    harness.ras.connections = {{3, "#Lavoro"}};
    watch.tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), Handles{3});
}

// One reader, one rule: CR LF, a lone CR and a lone LF each end a line, and a byte-order mark
// at the start of the file is no part of the first name. The names listed are exactly those the
// check authorizes, a mark inside the list included.
TEST_F(AdministratorList, TheListedNamesAreThoseTheCheckAuthorizes) {
    write(
        "\xEF\xBB\xBF"
        "Casa\rLavoro\r\n\xEF\xBB\xBFNuova\n");
    guard::Watch& watch = start();
    const QStringList listed{"Casa", "Lavoro", QChar(0xFEFF) + QStringLiteral("Nuova")};
    EXPECT_EQ(watch.authorizedNames(), listed);

    platform::RasHandle handle = 0;
    for (const QString& name : listed) {
        harness.ras.connections = {{++handle, name.toStdString()}};
        watch.tmrConn_Timer();
        EXPECT_EQ(harness.status, QStringLiteral("Connessione attiva: ") + name);
    }
    EXPECT_TRUE(harness.ras.hungUp().empty());
    // "Nuova" without the mark is another name.
    harness.ras.connections = {{++handle, "Nuova"}};
    watch.tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), Handles{handle});
}

// An edit counts at the next check, and takes the profiles that carry the new names afresh:
// the administrator's edit is a new snapshot.
TEST_F(AdministratorList, AnEditCountsAtTheNextCheck) {
    write("Casa\n");
    guard::Watch& watch = start();
    harness.ras.connections = {{1, "Nuova"}};
    harness.ras.identities = {{1, "uuid-nuova"}};
    watch.tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), Handles{1});

    write("Casa\nNuova\n");
    harness.ras.connections = {{2, "Nuova"}};
    harness.ras.identities = {{2, "uuid-nuova"}};
    watch.tmrConn_Timer();
    EXPECT_EQ(harness.status, active("Nuova"));
    EXPECT_EQ(harness.ras.hungUp(), Handles{1});
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].first, (QStringList{"Casa", "Nuova"}));
}

TEST_F(AdministratorList, NothingIsEverWritten) {
    write("Casa\n");
    const QByteArray before = doubles::fileBytes(file()).value();
    guard::Watch& watch = start();
    harness.ras.connections = {{1, "rogue"}};
    watch.tmrConn_Timer();
    EXPECT_EQ(doubles::fileBytes(file()), before);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{"authorized"});
    EXPECT_FALSE(QFile::exists(harness.appFile()));
    EXPECT_FALSE(QFile::exists(harness.dataFile()));
}

struct UnsafeCase {
    const char* label;
    mode_t fileMode;
    mode_t folderMode;
    bool ownedByAnother;
    guard::ListProblem problem;
};
void PrintTo(const UnsafeCase& c, std::ostream* out) {
    *out << c.label;
}

class UnsafeList : public AdministratorList, public ::testing::WithParamInterface<UnsafeCase> {};

// A list someone else could have changed authorizes nothing: every connection is hung up, and
// the guard says why.
TEST_P(UnsafeList, FailsClosed) {
    if (GetParam().ownedByAnother && ::geteuid() != 0) GTEST_SKIP() << "needs root to chown";
    write("Casa\n", GetParam().fileMode);
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), GetParam().folderMode), 0);
    if (GetParam().ownedByAnother) {
        ASSERT_EQ(::chown(QFile::encodeName(file()).constData(), 65534, 65534), 0);
    }
    guard::Watch& watch = start();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes[0].first.isEmpty());
    EXPECT_EQ(changes[0].second, GetParam().problem);

    harness.ras.connections = {{1, "Casa"}};
    harness.ras.identities = {{1, "uuid-casa"}};
    watch.tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), Handles{1});
    EXPECT_EQ(harness.status, kInterrupted);
    ASSERT_EQ(harness.hangUps.size(), 1u);
    EXPECT_EQ(harness.hangUps[0].listProblem, GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, UnsafeList,
    ::testing::Values(
        UnsafeCase{"group_writable", 0664, 0755, false, guard::ListProblem::Unsafe},
        UnsafeCase{"other_writable", 0646, 0755, false, guard::ListProblem::Unsafe},
        UnsafeCase{"folder_group_writable", 0644, 0775, false, guard::ListProblem::Unsafe},
        UnsafeCase{"folder_other_writable", 0644, 01777, false, guard::ListProblem::Unsafe},
        UnsafeCase{"owned_by_a_user", 0644, 0755, true, guard::ListProblem::Unsafe}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

TEST_F(AdministratorList, AMissingListFailsClosedAndAListPutRightCountsAgain) {
    guard::Watch& watch = start();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].second, guard::ListProblem::Missing);
    harness.ras.connections = {{1, "Casa"}};
    harness.ras.identities = {{1, "uuid-casa"}};
    watch.tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), Handles{1});

    write("Casa\n");
    harness.ras.connections = {{2, "Casa"}};
    harness.ras.identities = {{2, "uuid-casa"}};
    watch.tmrConn_Timer();
    EXPECT_EQ(harness.status, active("Casa"));
    EXPECT_EQ(changes.back().second, guard::ListProblem::None);
}

// An administrator's editor writes the list in place, a byte at a time, while checks run (and a
// minute of checks goes by): the list is acted on only once the write is complete, never on the
// empty or cut file in between, and the authorized connection stays up throughout.
TEST_F(AdministratorList, AListWrittenInPlaceSlowlyCountsOnlyWhenComplete) {
    write("Casa\nLavoro\n");
    guard::Watch& watch = start();
    harness.ras.connections = {{1, "Casa"}};
    harness.ras.identities = {{1, "uuid-casa"}};
    std::atomic<bool> written = false;
    std::thread editor([this, &written] {
        const int fd = ::open(QFile::encodeName(file()).constData(), O_WRONLY | O_TRUNC);
        for (const char c : std::string_view("Casa\nNuova\n")) {
            EXPECT_EQ(::write(fd, &c, 1), 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ::close(fd);
        written = true;
    });
    int checks = 0;
    while (!written) {
        QCoreApplication::processEvents();
        watch.tmrConn_Timer();
        ++checks;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    editor.join();
    QTest::qWait(50);
    watch.tmrConn_Timer();

    EXPECT_GT(checks, 60);
    EXPECT_TRUE(harness.ras.hungUp().empty());
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].first, (QStringList{"Casa", "Nuova"}));
    EXPECT_EQ(harness.status, active("Casa"));
}

// Between changes the list is not read at every check; a change the system did not tell of is
// still seen within a minute of checks.
TEST_F(AdministratorList, AnUntoldChangeIsSeenWithinAMinute) {
    write("Casa\n");
    guard::Watch& watch = start();
    QFile list(file());
    ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Append));
    list.write("Nuova\n");
    list.close();  // no events run: the guard hears nothing of it
    watch.tmrConn_Timer();
    EXPECT_EQ(changes.size(), 1u);

    for (int check = 0; check < 60; ++check) watch.tmrConn_Timer();
    EXPECT_EQ(changes.size(), 2u);
    harness.ras.connections = {{1, "Nuova"}};
    harness.ras.identities = {{1, "uuid-nuova"}};
    watch.tmrConn_Timer();
    EXPECT_EQ(harness.status, active("Nuova"));
    EXPECT_TRUE(harness.ras.hungUp().empty());
}

}  // namespace
