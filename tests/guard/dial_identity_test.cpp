// SPDX-License-Identifier: MIT
// What an authorized entry dials: an entry rewritten after the list was taken is refused, told
// once when the service reports the change, and authorized again once it is put back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "doubles/watch_harness.h"
#include "guard/known_entries.h"

namespace {

using doubles::WatchHarness;
using Handles = std::vector<platform::RasHandle>;
using Change = guard::EntryChange;

QString active(const char* name) {
    return QStringLiteral("Connessione attiva: ") + QString::fromUtf8(name);
}

class DialIdentity : public ::testing::Test {
  protected:
    DialIdentity() {
        harness.ras.entries = {"Casa", "Lavoro"};
        harness.ras.entryIdentityAnswers = {"id-casa", "id-lavoro"};
        harness.ras.entryDialTexts = {"*99#", "0212345678"};
    }

    guard::Watch& start() {
        guard::Watch& watch = harness.load();
        QObject::connect(&watch, &guard::Watch::entryChanged,
                         [this](const Change& change) { told.push_back(change); });
        watch.checkNewConnections();
        return watch;
    }

    // A connection of `name` as the entry stands now.
    void dial(platform::RasHandle handle, const std::string& name) {
        harness.ras.connections.push_back({handle, name});
        for (std::size_t i = 0; i < harness.ras.entries.size(); ++i) {
            if (harness.ras.entries[i] != name) continue;
            harness.ras.identities[handle] = harness.ras.entryIdentityAnswers[i];
            harness.ras.dials[handle] = harness.ras.entryDialTexts[i];
        }
    }

    WatchHarness harness;
    std::vector<Change> told;
};

struct Rewrite {
    const char* label;
    const char* dialBefore;  // what "Casa" dialed at the snapshot
    const char* dialAfter;   // what it dials once rewritten
};
void PrintTo(const Rewrite& c, std::ostream* out) {
    *out << c.label;
}

class DialIdentityRewrites : public DialIdentity, public ::testing::WithParamInterface<Rewrite> {};

// Rewritten after the snapshot, the entry's connection is refused and hung up like an unlisted
// one, with the reason and both numbers as far as they can be read.
TEST_P(DialIdentityRewrites, ARewrittenEntryIsRefusedWithItsReason) {
    harness.ras.entryDialTexts[0] = GetParam().dialBefore;
    guard::Watch& watch = start();
    dial(1, "Casa");
    watch.tmrConn_Timer();
    ASSERT_EQ(harness.status, active("Casa"));

    harness.ras.changeEntry("Casa", "id-casa-2", GetParam().dialAfter);
    ASSERT_EQ(harness.hangUps.size(), 1u);
    const guard::HangUpReport& report = harness.hangUps[0];
    EXPECT_EQ(report.unauthorized, std::vector<std::string>{"Casa"});
    EXPECT_EQ(report.changed,
              (std::vector<Change>{{"Casa", GetParam().dialBefore, GetParam().dialAfter}}));
    EXPECT_EQ(harness.ras.hungUp(), Handles{1});
    EXPECT_EQ(told, (std::vector<Change>{{"Casa", GetParam().dialBefore, GetParam().dialAfter}}));

    // Dialed afresh, it is refused again, still for its change.
    dial(2, "Casa");
    watch.tmrConn_Timer();
    ASSERT_EQ(harness.hangUps.size(), 2u);
    EXPECT_EQ(harness.hangUps[1].changed.size(), 1u);
    EXPECT_EQ(harness.ras.hungUp(), (Handles{1, 2}));
}

INSTANTIATE_TEST_SUITE_P(Dials, DialIdentityRewrites,
                         ::testing::Values(Rewrite{"number_changed", "*99#", "0900666666"},
                                           Rewrite{"numbers_unreadable", "", ""},
                                           Rewrite{"same_number_other_script", "*99#", "*99#"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.label); });

// Told once for each new identity, however many checks and reports follow; again after the
// entry was put back and rewritten once more.
TEST_F(DialIdentity, AChangeIsToldOncePerNewIdentity) {
    guard::Watch& watch = start();
    harness.ras.changeEntry("Casa", "id-casa-2", "0900666666");
    harness.ras.changeEntry("Casa", "id-casa-2", "0900666666");
    for (int i = 0; i < 5; ++i) watch.tmrConn_Timer();
    harness.ras.entriesChanged();
    EXPECT_EQ(told, (std::vector<Change>{{"Casa", "*99#", "0900666666"}}));

    harness.ras.changeEntry("Casa", "id-casa-3", "0900777777");
    EXPECT_EQ(told.size(), 2u);
    EXPECT_EQ(told.back(), (Change{"Casa", "*99#", "0900777777"}));

    harness.ras.changeEntry("Casa", "id-casa", "*99#");
    EXPECT_EQ(told.size(), 2u);
    harness.ras.changeEntry("Casa", "id-casa-2", "0900666666");
    EXPECT_EQ(told.size(), 3u);
    EXPECT_TRUE(harness.hangUps.empty());  // nothing was connected
}

// The rule is the identity: an entry put back as it was is authorized again.
TEST_F(DialIdentity, AnEntryPutBackIsAuthorizedAgain) {
    guard::Watch& watch = start();
    harness.ras.changeEntry("Casa", "id-casa-2", "0900666666");
    dial(1, "Casa");
    watch.tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), Handles{1});

    harness.ras.changeEntry("Casa", "id-casa", "*99#");
    dial(2, "Casa");
    watch.tmrConn_Timer();
    EXPECT_EQ(harness.status, active("Casa"));
    EXPECT_EQ(harness.ras.hungUp(), Handles{1});
}

// The list and its file stay as the snapshot took them: a report of a change reads the
// phonebook only to compare. An entry removed, or one added, is no change of an authorized one.
TEST_F(DialIdentity, AReportWidensNothingAndRewritesNoFile) {
    guard::Watch& watch = start();
    const std::optional<QByteArray> before = doubles::fileBytes(watch.authorizedFilePath());
    ASSERT_TRUE(before);
    harness.ras.entries = {"Lavoro", "Nuova"};
    harness.ras.entryIdentityAnswers = {"id-lavoro", "id-nuova"};
    harness.ras.entryDialTexts = {"0212345678", "0900666666"};
    harness.ras.entriesChanged();
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(doubles::fileBytes(watch.authorizedFilePath()), before);
    EXPECT_EQ(watch.authorizedNames(), (QStringList{"Casa", "Lavoro"}));

    dial(1, "Nuova");
    watch.tmrConn_Timer();
    ASSERT_EQ(harness.hangUps.size(), 1u);
    EXPECT_TRUE(harness.hangUps[0].changed.empty());
}

// A connection that no entry describes (pppd started with options of its own) is refused, but
// its entry did not change: it carries no change.
TEST_F(DialIdentity, AConnectionNoEntryDescribesIsNoChange) {
    guard::Watch& watch = start();
    harness.ras.connections = {{1, "Casa"}};
    harness.ras.identities = {{1, platform::kUnlistedIdentity}};
    watch.tmrConn_Timer();
    ASSERT_EQ(harness.hangUps.size(), 1u);
    EXPECT_EQ(harness.hangUps[0].unauthorized, std::vector<std::string>{"Casa"});
    EXPECT_TRUE(harness.hangUps[0].changed.empty());
}

// An unchanged connection beside a changed one is hung up with it; only the changed one is
// named for its change.
TEST_F(DialIdentity, OnlyTheChangedEntryCarriesTheReason) {
    guard::Watch& watch = start();
    dial(1, "Lavoro");
    harness.ras.changeEntry("Casa", "id-casa-2", "0900666666");
    dial(2, "Casa");
    watch.tmrConn_Timer();
    ASSERT_EQ(harness.hangUps.size(), 1u);
    EXPECT_EQ(harness.hangUps[0].unauthorized, std::vector<std::string>{"Casa"});
    EXPECT_EQ(harness.hangUps[0].changed, (std::vector<Change>{{"Casa", "*99#", "0900666666"}}));
    EXPECT_EQ(harness.ras.hungUp(), (Handles{1, 2}));
}

TEST_F(DialIdentity, TheDialsOfTheSnapshotAreKept) {
    guard::Watch& watch = start();
    EXPECT_EQ(watch.knownEntries().dials(),
              (QMap<QString, QString>{{"Casa", "*99#"}, {"Lavoro", "0212345678"}}));
}

// Two profiles called alike: each one the snapshot had authorizes; a third under the name does
// not, and is told with what the name dialed.
TEST(KnownEntries, EntriesCalledAlikeEachAuthorize) {
    guard::KnownEntries known;
    known.take({"Casa", "Casa", "Altro"}, {"id-1", "id-2", "id-3"}, {"*99#", "*98#", "0123"},
               {"Casa"});
    EXPECT_TRUE(known.authorizes("Casa", "id-1"));
    EXPECT_TRUE(known.authorizes("Casa", "id-2"));
    EXPECT_FALSE(known.authorizes("Casa", "id-3"));
    EXPECT_FALSE(known.authorizes("Altro", "id-3"));  // not authorized by the list
    EXPECT_TRUE(known.authorizes("Altro", ""));       // names only: the list decides
    EXPECT_EQ(known.changeOf("Casa", "id-9"), (Change{"Casa", "*99#, *98#", ""}));
    EXPECT_FALSE(known.changeOf("Altro", "id-9"));
    EXPECT_EQ(known.changedSince({"Casa", "Casa"}, {"id-1", "id-2"}, {}), std::vector<Change>{});
    EXPECT_EQ(known.changedSince({"Casa", "Casa"}, {"id-1", "id-9"}, {"*99#", "0900"}),
              (std::vector<Change>{{"Casa", "*99#, *98#", "0900"}}));
    EXPECT_EQ(known.dials(), (QMap<QString, QString>{{"Casa", "*99#, *98#"}}));
}

// Where the service tells names only, nothing is ever a change.
TEST(KnownEntries, NamesOnlyTellNoChange) {
    guard::KnownEntries known;
    known.take({"Casa"}, {}, {}, {"Casa"});
    EXPECT_TRUE(known.authorizes("Casa", ""));
    EXPECT_FALSE(known.changeOf("Casa", "id-1"));
    EXPECT_TRUE(known.changedSince({"Casa"}, {"id-1"}, {}).empty());
}

// The administrator's list takes the identities of its entries at each reading: a change is
// refused until the administrator reloads (SIGHUP: useList), and an edit of the names takes
// them afresh too.
class AdministratorsIdentities : public DialIdentity {
  protected:
    AdministratorsIdentities() {
        QDir(root.path()).mkdir(QStringLiteral("dialsentry"));
        ::chmod(QFile::encodeName(folder()).constData(), 0755);
        harness.list = guard::AuthorizedList::administrator(file(), ::geteuid());
    }

    QString folder() const { return root.filePath(QStringLiteral("dialsentry")); }
    QString file() const { return folder() + QStringLiteral("/authorized"); }
    void write(const QByteArray& bytes) {
        QFile list(file());
        ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
        list.write(bytes);
        list.close();
        ASSERT_EQ(::chmod(QFile::encodeName(file()).constData(), 0644), 0);
        QTest::qWait(50);
    }
    guard::Watch& startService() {
        guard::Watch& watch = harness.create();
        QObject::connect(&watch, &guard::Watch::entryChanged,
                         [this](const Change& change) { told.push_back(change); });
        watch.start();
        return watch;
    }

    QTemporaryDir root;
};

TEST_F(AdministratorsIdentities, AChangeIsRefusedUntilTheAdministratorReloads) {
    write("Casa\n");
    guard::Watch& watch = startService();
    harness.ras.changeEntry("Casa", "id-casa-2", "0900666666");
    EXPECT_EQ(told, (std::vector<Change>{{"Casa", "*99#", "0900666666", Change::Since::ListRead}}));
    dial(1, "Casa");
    watch.tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), Handles{1});
    ASSERT_EQ(harness.hangUps.size(), 1u);
    EXPECT_EQ(harness.hangUps[0].changed, told);

    watch.useList(harness.list);  // what SIGHUP does
    EXPECT_EQ(watch.knownEntries().dials(), (QMap<QString, QString>{{"Casa", "0900666666"}}));
    dial(2, "Casa");
    watch.tmrConn_Timer();
    EXPECT_EQ(harness.status, active("Casa"));
    EXPECT_EQ(harness.ras.hungUp(), Handles{1});
}

TEST_F(AdministratorsIdentities, AnEditOfTheNamesTakesTheIdentitiesAfresh) {
    write("Casa\n");
    guard::Watch& watch = startService();
    harness.ras.changeEntry("Lavoro", "id-lavoro-2", "0900666666");
    EXPECT_TRUE(told.empty());  // not authorized: not the guard's to tell

    write("Casa\nLavoro\n");
    dial(1, "Lavoro");
    watch.tmrConn_Timer();
    EXPECT_EQ(harness.status, active("Lavoro"));
    EXPECT_TRUE(harness.ras.hungUp().empty());
    EXPECT_EQ(watch.knownEntries().dials().value("Lavoro"), "0900666666");
}

}  // namespace
