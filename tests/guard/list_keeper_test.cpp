// SPDX-License-Identifier: MIT
// The authorized list on its own, apart from any check: the verdict it gives each active
// connection, and a kept snapshot, which it reads and never takes anew.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>

#include "doubles/fake_remote_access.h"
#include "doubles/test_runtime.h"
#include "guard/list_keeper.h"

namespace {

using guard::ListedConnection;
using guard::ListKeeper;
using Verdict = ListKeeper::Verdict;

// "Casa" and "Lavoro" in the phonebook, each with its identity and what it dials.
class Keeper : public ::testing::Test, public doubles::TestRuntime {
  protected:
    Keeper() {
        ras.entries = {"Casa", "Lavoro"};
        ras.entryIdentityAnswers = {"id-casa", "id-lavoro"};
        ras.entryDialTexts = {"*99#", "0800123"};
    }

    doubles::FakeRemoteAccess ras;
    ListKeeper keeper{ras, runtime(), guard::AuthorizedList::snapshot()};
};

// An unlisted name, an empty one and a listed name whose entry dials otherwise are three
// different refusals; only the last has a change to tell, with what the connection dials now.
TEST_F(Keeper, TellsAnUnlistedNameFromARewrittenEntry) {
    ASSERT_TRUE(keeper.takesSnapshot());
    keeper.takeSnapshot(ras.entries);
    ras.dials[2] = "0900666666";
    const std::vector<ListedConnection> active = {
        {1, "Casa", "id-casa"},     {2, "Lavoro", "id-riscritto"},
        {3, "Ignota", "id-ignota"}, {4, "", ""},
        {5, "casa", "id-casa"},
    };

    EXPECT_EQ(keeper.judge(active),
              (std::vector<Verdict>{Verdict::Authorized, Verdict::Rewritten, Verdict::Unlisted,
                                    Verdict::Unlisted, Verdict::Unlisted}));
    const std::optional<guard::EntryChange> change = keeper.changeOf(active[1]);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->name, "Lavoro");
    EXPECT_EQ(change->dialBefore, "0800123");
    EXPECT_EQ(change->dialAfter, "0900666666");
    EXPECT_FALSE(keeper.changeOf(active[0]));
}

// A kept snapshot's names are its lines, each once and in order; the file stays as it was, and
// the phonebook gives only the identities of the names it holds.
TEST_F(Keeper, AKeptSnapshotIsReadAsItIsAndNeverTakenAnew) {
    const QString path = appFile();
    const QByteArray kept("Lavoro\r\n\r\nCasa\r\nLavoro\r\n");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kept);
    }
    QSignalSpy listed(&keeper, &ListKeeper::entriesListed);
    QSignalSpy taken(&keeper, &ListKeeper::snapshotTaken);

    ras.entries = {"Casa", "Lavoro", "Nuova"};
    ras.entryIdentityAnswers = {"id-casa", "id-lavoro", "id-nuova"};
    ras.entryDialTexts = {"*99#", "0800123", "0900"};
    keeper.use(guard::AuthorizedList::keptSnapshot(path));

    EXPECT_FALSE(keeper.takesSnapshot());
    EXPECT_EQ(keeper.names(), (QStringList{"Lavoro", "Casa"}));
    ASSERT_EQ(listed.count(), 1);
    EXPECT_EQ(taken.count(), 0);
    EXPECT_EQ(keeper.filePath(), path);
    EXPECT_EQ(doubles::fileBytes(path), kept);
    EXPECT_EQ(keeper.judge({{1, "Nuova", "id-nuova"}, {2, "Casa", "id-casa"}}),
              (std::vector<Verdict>{Verdict::Unlisted, Verdict::Authorized}));
    EXPECT_EQ(keeper.knownEntries().entries().count("Nuova"), 0u);
}

}  // namespace
