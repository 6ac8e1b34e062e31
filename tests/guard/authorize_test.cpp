// SPDX-License-Identifier: MIT
// A refused entry authorized by the user: its name becomes a line of the list, kept as the file's
// lines are, and the identity its entry has now is the one authorized; a connection that is up
// when it is authorized stays refused, and a name that cannot be a line is never added.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "doubles/watch_harness.h"
#include "guard/authorized_file.h"

namespace {

using doubles::WatchHarness;
using Handles = std::vector<platform::RasHandle>;

QByteArray contentOf(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Started with Casa, then Nuova added to the phonebook as a profile of its own.
class Authorize : public ::testing::Test {
  protected:
    Authorize() {
        harness.ras.entries = {"Casa"};
        harness.ras.entryIdentityAnswers = {"uuid-casa"};
        harness.load();
        harness.ras.entries = {"Casa", "Nuova"};
        harness.ras.entryIdentityAnswers = {"uuid-casa", "uuid-nuova"};
    }
    guard::Watch& watch() { return *harness.watch; }
    void dial(platform::RasHandle handle, const char* name, const char* identity) {
        harness.ras.connections = {{handle, name}};
        harness.ras.identities[handle] = identity;
        watch().tmrConn_Timer();
    }

    WatchHarness harness;
};

TEST_F(Authorize, TheNextDialOfTheEntryIsAllowed) {
    dial(1, "Nuova", "uuid-nuova");
    ASSERT_EQ(harness.ras.hungUp(), Handles{1});

    EXPECT_EQ(watch().authorize("Nuova"), QString());

    dial(2, "Nuova", "uuid-nuova");
    EXPECT_EQ(harness.ras.hungUp(), Handles{1});  // 2 stays up
    EXPECT_EQ(contentOf(harness.appFile()), QByteArray("Casa\r\nNuova\r\n"));
    EXPECT_EQ(watch().authorizedNames(), (QStringList{"Casa", "Nuova"}));
    EXPECT_EQ(harness.listed.last(), QStringLiteral("Nuova"));
}

// The identity is the one the entry had when it was authorized: a profile made later under the
// same name is another one.
TEST_F(Authorize, OnlyTheIdentityTheEntryHadThenIsAllowed) {
    ASSERT_EQ(watch().authorize("Nuova"), QString());
    harness.ras.entryIdentityAnswers = {"uuid-casa", "uuid-impostora"};

    dial(3, "Nuova", "uuid-impostora");
    EXPECT_EQ(harness.ras.hungUp(), Handles{3});
}

// The hang-up stands: a connection of that name that did not end (a hang-up still under way, or
// one that failed) is still refused and asked to end at every check until it is gone.
TEST_F(Authorize, AConnectionUpWhenAuthorizedIsNotSpared) {
    harness.ras.hangUpEndsConnection = false;
    dial(4, "Nuova", "uuid-nuova");
    ASSERT_EQ(harness.ras.hungUp(), Handles{4});

    ASSERT_EQ(watch().authorize("Nuova"), QString());
    watch().tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), (Handles{4, 4}));

    // Once it has ended, the next dial is allowed.
    harness.ras.connections.clear();
    watch().tmrConn_Timer();
    dial(5, "Nuova", "uuid-nuova");
    EXPECT_EQ(harness.ras.hungUp(), (Handles{4, 4}));
}

// A check that lists no connection at all also sees the one that was up when authorized gone: a
// later connection the service gives the same handle is its entry's next dial, and allowed.
TEST_F(Authorize, AHandleGivenAgainAfterTheConnectionEndedIsNotRefused) {
    harness.ras.hangUpEndsConnection = false;
    dial(4, "Nuova", "uuid-nuova");
    ASSERT_EQ(watch().authorize("Nuova"), QString());

    harness.ras.connections.clear();
    watch().tmrConn_Timer();
    dial(4, "Nuova", "uuid-nuova");
    EXPECT_EQ(harness.ras.hungUp(), Handles{4});
    EXPECT_EQ(harness.status, QStringLiteral("Connessione attiva: Nuova"));
}

struct FileCase {
    const char* label;
    QByteArray before;
    QByteArray after;
};
void PrintTo(const FileCase& c, std::ostream* out) {
    *out << c.label;
}

class AuthorizedFileLines : public ::testing::TestWithParam<FileCase> {};

// The user's own lines stay as they were, byte for byte; the name comes last with CR LF.
TEST_P(AuthorizedFileLines, AreKeptAndTheNameAddedLast) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Dialsentry.dat"));
    if (!GetParam().before.isNull()) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().before);
    }
    EXPECT_EQ(guard::appendToAuthorizedFile(path, "Nuova", guard::LinkInPlace::Followed),
              QString());
    EXPECT_EQ(contentOf(path), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Files, AuthorizedFileLines,
    ::testing::Values(FileCase{"missing", QByteArray(), "Nuova\r\n"},
                      FileCase{"empty", "", "Nuova\r\n"},
                      FileCase{"lines", "Casa\r\nLavoro\r\n", "Casa\r\nLavoro\r\nNuova\r\n"},
                      FileCase{"last_line_unended", "Casa\r\nLavoro",
                               "Casa\r\nLavoro\r\nNuova\r\n"},
                      FileCase{"lines_of_an_editor", "Casa\nLavoro\n", "Casa\nLavoro\nNuova\r\n"},
                      FileCase{"already_a_line", "Casa\r\nNuova\r\n", "Casa\r\nNuova\r\n"},
                      FileCase{"a_longer_line", "Nuovissima\r\n", "Nuovissima\r\nNuova\r\n"}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

struct NameCase {
    const char* label;
    std::string name;
    bool line;
};
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.label;
}

class Names : public ::testing::TestWithParam<NameCase> {};

// A name that would cut the list or end a line early is refused, and the file stays as it was.
TEST_P(Names, ThatCannotBeALineAreNeverAdded) {
    EXPECT_EQ(guard::canBeAListLine(GetParam().name), GetParam().line);
    if (GetParam().line) return;
    WatchHarness harness;
    harness.ras.entries = {"Casa"};
    guard::Watch& watch = harness.load();
    const QByteArray before = contentOf(harness.appFile());

    EXPECT_FALSE(watch.authorize(GetParam().name).isEmpty());
    EXPECT_EQ(contentOf(harness.appFile()), before);
    EXPECT_EQ(watch.authorizedNames(), QStringList{"Casa"});
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Names,
    ::testing::Values(NameCase{"plain", "Casa mia", true},
                      NameCase{"longest", std::string(guard::kLongestAddedName, 'x'), true},
                      NameCase{"markup", "<b>Casa</b> &amp;", true}, NameCase{"empty", "", false},
                      NameCase{"carriage_return", "Casa\rLavoro", false},
                      NameCase{"line_feed", "Casa\nLavoro", false},
                      NameCase{"nul", std::string("Casa\0Lavoro", 11), false},
                      NameCase{"too_long", std::string(guard::kLongestAddedName + 1, 'x'), false}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// The administrator's list is his: the user adds nothing to it.
TEST(AuthorizeOnAnAdministratorsList, IsRefused) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("authorized"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Casa\n");
    }
    WatchHarness harness;
    harness.ras.entries = {"Casa", "Nuova"};
    harness.list = guard::AuthorizedList::administrator(path);
    guard::Watch& watch = harness.load();

    EXPECT_FALSE(watch.authorize("Nuova").isEmpty());
    EXPECT_EQ(contentOf(path), QByteArray("Casa\n"));
}

}  // namespace
