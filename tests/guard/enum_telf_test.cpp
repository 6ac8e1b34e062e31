// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <string>
#include <vector>

#include "doubles/watch_harness.h"
#include "support/full_disk.h"

namespace {

using doubles::fileBytes;
using doubles::WatchHarness;

// Gives the bytes the saved list must have: each name as it stands, then CR LF, the last one
// included. {"isp", "Office"} becomes "isp\r\nOffice\r\n", 13 bytes, and an empty vector gives an
// empty array.
QByteArray fileOf(const std::vector<std::string>& names) {
    QByteArray bytes;
    for (const std::string& name : names) bytes += QByteArray::fromStdString(name) + "\r\n";
    return bytes;
}

// Truncate drops whatever the file held, and the QFile destructor flushes and closes it, so the
// bytes are in place before the caller goes on. A failed ASSERT leaves only this helper, not the
// test that called it.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

void setMode(const QString& path, mode_t mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// The plain TESTs below can share this name because the parameterized ones run as the suite
// Phonebooks/Snapshot; only those have a GetParam().
class Snapshot : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(Snapshot, WritesOneCrLfLinePerEntryAndListsThemInOrder) {
    WatchHarness harness;
    harness.ras.entries = GetParam();
    const guard::Watch& watch = harness.load();

    EXPECT_EQ(fileBytes(harness.appFile()), fileOf(GetParam()));
    QStringList expected;
    // fromStdString decodes UTF-8, so the names listed are compared as text, while the file above
    // is compared as raw bytes.
    for (const std::string& name : GetParam()) expected << QString::fromStdString(name);
    EXPECT_EQ(harness.listed, expected);
    EXPECT_EQ(harness.status, QStringLiteral("Nessuna connessione attiva"));
    EXPECT_EQ(watch.authorizedFilePath(), harness.appFile());
}

// The cases are one name, several with capitals and a space, one of 256 bytes, and names whose
// letters take two or three bytes in UTF-8, where a length counted in characters would differ from
// one in bytes.
INSTANTIATE_TEST_SUITE_P(Phonebooks, Snapshot,
                         ::testing::Values(std::vector<std::string>{"isp"},
                                           std::vector<std::string>{"isp", "Office", "casa mia"},
                                           std::vector<std::string>{std::string(256, 'n')},
                                           std::vector<std::string>{"Uffici\xC3\xB2",
                                                                    "caf\xC3\xA9 \xE2\x82\xAC"}));

// A byte-order mark at the start of the file is an editor's: a first entry whose name starts
// with one is written after an empty line, and still authorized; the list shows the mark.
TEST(Snapshot, AFirstNameStartingWithAByteOrderMarkKeepsIt) {
    WatchHarness harness;
    const std::string marked = "\xEF\xBB\xBFisp";
    harness.ras.entries = {marked, "Office"};
    guard::Watch& watch = harness.load();
    EXPECT_EQ(fileBytes(harness.appFile()), QByteArray("\r\n") + fileOf({marked, "Office"}));
    EXPECT_EQ(harness.listed, (QStringList{QChar(0xFEFF) + QStringLiteral("isp"), "Office"}));

    harness.ras.connections = {{1, marked}};
    watch.tmrConn_Timer();
    EXPECT_TRUE(harness.ras.hungUp().empty());
    harness.ras.connections = {{2, "isp"}};
    watch.tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), std::vector<platform::RasHandle>{2});
}

TEST(Snapshot, AsksTheServiceWithABufferOf256Records) {
    WatchHarness harness;
    harness.ras.entries = {"isp"};
    harness.load();

    // ASSERT rather than EXPECT, since calls[0] must exist for the checks that follow.
    ASSERT_EQ(harness.ras.calls.size(), 1u);
    const auto& call = harness.ras.calls[0];
    EXPECT_EQ(call.kind, doubles::FakeRemoteAccess::Kind::EnumEntries);
    EXPECT_TRUE(call.reservedNull);
    EXPECT_TRUE(call.phonebookNull);
    EXPECT_EQ(call.recordSize, 264u);
    // 256 records of 264 bytes: 256 * 264 = 67584.
    EXPECT_EQ(call.sizeIn, 67584u);
    EXPECT_EQ(call.countIn, 0u);
}

TEST(Snapshot, KeepsTheBytesOfANameThatIsNotUtf8) {
    WatchHarness harness;
    harness.ras.entries = {"Uffici\xF2"};  // a Latin-1 byte on its own
    harness.load();
    // A lone F2 is not valid UTF-8: taken through a QString it would become U+FFFD and be written
    // as EF BF BD. The test passes only if the name reaches the file without that round trip.
    EXPECT_EQ(fileBytes(harness.appFile()), QByteArray("Uffici\xF2\r\n"));
}

TEST(Snapshot, AShrunkPhonebookLeavesNoOldLine) {
    WatchHarness harness;
    // The old list has 18 bytes and the new one 8, so writing over it without cutting it short
    // would leave 10 old bytes behind.
    writeBytes(harness.appFile(), "isp\r\noffice\r\nold\r\n");
    harness.ras.entries = {"office"};
    harness.load();
    EXPECT_EQ(fileBytes(harness.appFile()), QByteArray("office\r\n"));
}

TEST(Snapshot, AnEmptyPhonebookLeavesTheOldFileByteForByte) {
    WatchHarness harness;
    // The last line has no CR LF on purpose: reading the lines and writing them again would add
    // one, and the comparison would show it.
    const QByteArray old("isp\r\nlast line without end");
    writeBytes(harness.appFile(), old);
    harness.load();

    EXPECT_EQ(fileBytes(harness.appFile()), old);
    EXPECT_EQ(harness.status, QStringLiteral("Non sono presenti connessioni di Accesso Remoto."));
    EXPECT_TRUE(harness.listed.isEmpty());
}

TEST(Snapshot, AnEmptyPhonebookCreatesNoFile) {
    WatchHarness harness;
    harness.load();
    EXPECT_FALSE(QFile::exists(harness.appFile()));
    EXPECT_FALSE(QFile::exists(harness.dataFile()));
}

TEST(Snapshot, MoreThan256EntriesAreAllAuthorized) {
    WatchHarness harness;
    // 300 entries do not fit the first buffer of 256 records, so the list has to be asked for a
    // second time, with room for 300 * 264 = 79200 bytes.
    for (int i = 0; i < 300; ++i) harness.ras.entries.push_back("entry " + std::to_string(i));
    harness.load();

    EXPECT_EQ(fileBytes(harness.appFile()), fileOf(harness.ras.entries));
    EXPECT_EQ(harness.listed.size(), 300);
    ASSERT_EQ(harness.ras.calls.size(), 2u);
    EXPECT_EQ(harness.ras.calls[1].sizeIn, 300u * 264);
}

TEST(Snapshot, AnUnwritableProgramFolderSendsTheFileToTheUserDataFolder) {
    WatchHarness harness;
    // A folder below a plain file can be written by nobody, not even root.
    writeBytes(harness.appFile(), "");
    harness.appPath = harness.appFile() + QStringLiteral("/bin");
    harness.ras.entries = {"isp"};
    const guard::Watch& watch = harness.load();

    EXPECT_EQ(fileBytes(harness.dataFile()), QByteArray("isp\r\n"));
    EXPECT_EQ(watch.authorizedFilePath(), harness.dataFile());
    // Falling back to the data folder counts as saved, so the user is told of no failure.
    EXPECT_TRUE(harness.notSaved.isEmpty());
    // QFile keeps the group's bits in 0x0070 and those of others in 0x0007. Mode 0700 leaves
    // nothing under this mask, while 0755 would leave 0x0055.
    EXPECT_EQ(harness.listed.size(), 1);
    // Made for this user alone.
    EXPECT_EQ(QFileInfo(harness.dataFolder()).permissions() & 0x0077, QFile::Permissions());
}

TEST(Snapshot, AnEmptyPhonebookInAnUnwritableFolderIsReadFromTheUserDataFolder) {
    WatchHarness harness;
    writeBytes(harness.appFile(), "");
    harness.appPath = harness.appFile() + QStringLiteral("/bin");
    // Nothing is written when there are no entries, yet the folder must still be chosen, because
    // later checks read the list from this path.
    EXPECT_EQ(harness.load().authorizedFilePath(), harness.dataFile());
}

TEST(Snapshot, AWriteThatFailsEverywhereKeepsTheOldFileAndSaysWhy) {
    WatchHarness harness;
    const QByteArray old("isp\r\n");
    writeBytes(harness.appFile(), old);
    // With their line ends these names make 2 * (200 + 2) = 404 bytes, well over the 64 given to
    // FullDisk below.
    harness.ras.entries = {std::string(200, 'a'), std::string(200, 'b')};
    {
        const support::FullDisk disk(64);
        harness.load();
    }
    EXPECT_EQ(fileBytes(harness.appFile()), old);
    EXPECT_FALSE(QFile::exists(harness.dataFile()));
    ASSERT_EQ(harness.notSaved.size(), 1);
    EXPECT_TRUE(harness.notSaved[0].contains(harness.appFile()))
        << harness.notSaved[0].toStdString();
    EXPECT_EQ(harness.watch->authorizedFilePath(), harness.appFile());
    // The old file must be the only one in the folder: a failed save may leave no partial or
    // temporary file beside it.
    EXPECT_EQ(QDir(harness.appFolder()).entryList(QDir::Files), QStringList{"Dialsentry.dat"});
}

// ---- Which folder keeps the list ---------------------------------------------------------------

struct FolderCase {
    const char* label;
    std::function<void(WatchHarness&)> arrange;  // makes the program's folder what it is
    // True if the list is expected in the program's folder, false if in the user's data folder.
    bool besideProgram;
};
// GoogleTest finds this by argument-dependent lookup and prints the label for a failing case
// instead of the raw bytes of the struct.
void PrintTo(const FolderCase& c, std::ostream* out) {
    *out << c.label;
}

class ProgramFolder : public ::testing::TestWithParam<FolderCase> {};

// Another user who may write the program's folder could plant the list, replace it later or make
// it a link to one of our files: the list then lives in the user's own data folder.
TEST_P(ProgramFolder, OnlyAFolderNoOneElseMayWriteKeepsTheList) {
    WatchHarness harness;
    harness.ras.entries = {"isp"};
    // What another user planted, or an earlier run left.
    writeBytes(harness.appFile(), "rogue\r\n");
    GetParam().arrange(harness);
    // GTEST_SKIP inside arrange returns from that lambda alone, so the test has to stop here
    // itself.
    if (::testing::Test::IsSkipped()) return;
    harness.load();
    setMode(harness.appPath, 0700);  // so the temporary folder can be cleaned up

    const QString kept = GetParam().besideProgram ? harness.appFile() : harness.dataFile();
    EXPECT_EQ(harness.watch->authorizedFilePath(), kept);
    EXPECT_EQ(fileBytes(kept), QByteArray("isp\r\n"));
    if (!GetParam().besideProgram) {
        // The path is built from appPath because arrange may have moved it, as the usr case does.
        // The planted file must be neither used nor overwritten.
        EXPECT_EQ(fileBytes(harness.appPath + QStringLiteral("/Dialsentry.dat")),
                  QByteArray("rogue\r\n"));
        // And the planted list authorizes nothing.
        harness.ras.connections = {{1, "rogue"}};
        harness.watch->tmrConn_Timer();
        // The planted file names "rogue", so a watch that read it would let handle 1 stay up.
        EXPECT_EQ(harness.ras.hungUp(), std::vector<platform::RasHandle>{1});
    }
}

// What separates the modes is write permission for group or others: 0700 and 0755 have none, 0770
// gives it to the group, 0777 and 01777 to everyone. The sticky bit only limits removing and
// renaming other users' files; anyone can still create one, so that case is refused too.
INSTANTIATE_TEST_SUITE_P(
    Folders, ProgramFolder,
    ::testing::Values(
        FolderCase{"private", [](WatchHarness& h) { setMode(h.appFolder(), 0700); }, true},
        FolderCase{"readable_by_all", [](WatchHarness& h) { setMode(h.appFolder(), 0755); }, true},
        FolderCase{"group_writable", [](WatchHarness& h) { setMode(h.appFolder(), 0770); }, false},
        FolderCase{"world_writable", [](WatchHarness& h) { setMode(h.appFolder(), 0777); }, false},
        FolderCase{"shared_with_sticky_bit", [](WatchHarness& h) { setMode(h.appFolder(), 01777); },
                   false},
        FolderCase{"owned_by_another_user",
                   [](WatchHarness& h) {
                       if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
                       ASSERT_EQ(
                           ::chown(QFile::encodeName(h.appFolder()).constData(), 65534, 65534), 0);
                   },
                   false},
        // An installed program's folder belongs to the package manager, even when it is ours.
        FolderCase{"inside_a_usr_tree",
                   [](WatchHarness& h) {
                       // The test makes this folder itself, so ownership does not rule it out; its
                       // place in a usr tree does. As appPath moves here, a second rogue file is
                       // planted beside the new path.
                       h.appPath = h.appFolder() + QStringLiteral("/usr/bin");
                       ASSERT_TRUE(QDir().mkpath(h.appPath));
                       writeBytes(h.appPath + QStringLiteral("/Dialsentry.dat"), "rogue\r\n");
                   },
                   false}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// A link the user made himself in his own folder is still his choice.
TEST(ProgramFolder, ALinkTheUserMadeInHisOwnFolderIsFollowed) {
    WatchHarness harness;
    harness.ras.entries = {"isp"};
    const QString target = harness.appFolder() + QStringLiteral("/elsewhere.dat");
    writeBytes(target, "old\r\n");
    ASSERT_TRUE(QFile::link(target, harness.appFile()));
    harness.load();
    EXPECT_EQ(harness.watch->authorizedFilePath(), harness.appFile());
    // Reading the target shows that the save went through the link. Renaming a new file over the
    // link would leave "old\r\n" here.
    EXPECT_EQ(fileBytes(target), QByteArray("isp\r\n"));
}

// The service's snapshot never writes through a link planted in its folder, nor reads one: the
// link gives way to the file, and what it led to stays as it was.
TEST(ProgramFolder, TheServicesSnapshotReplacesALinkAndLeavesItsTargetAlone) {
    WatchHarness harness;
    harness.list = guard::AuthorizedList::serviceSnapshot();
    harness.ras.entries = {"isp"};
    const QString target = harness.appFolder() + QStringLiteral("/elsewhere.dat");
    writeBytes(target, "precious\r\n");
    ASSERT_TRUE(QFile::link(target, harness.appFile()));
    guard::Watch& watch = harness.load();
    EXPECT_EQ(fileBytes(target), QByteArray("precious\r\n"));
    EXPECT_FALSE(QFileInfo(harness.appFile()).isSymLink());
    EXPECT_EQ(fileBytes(harness.appFile()), QByteArray("isp\r\n"));

    // A link planted after the start is not read: nothing it names is authorized.
    ASSERT_TRUE(QFile::remove(harness.appFile()));
    writeBytes(target, "rogue\r\n");
    ASSERT_TRUE(QFile::link(target, harness.appFile()));
    harness.ras.connections = {{1, "rogue"}};
    watch.tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), std::vector<platform::RasHandle>{1});
    EXPECT_EQ(watch.listProblem(), guard::ListProblem::Unreadable);
}

// The file keeps the permissions it had, and the write leaves nothing else behind.
TEST(Snapshot, AReplacedFileKeepsItsModeAndLeavesNoTemporary) {
    WatchHarness harness;
    harness.ras.entries = {"isp"};
    writeBytes(harness.appFile(), "old\r\n");
    setMode(harness.appFile(), 0640);
    harness.load();
    EXPECT_EQ(fileBytes(harness.appFile()), QByteArray("isp\r\n"));
    EXPECT_EQ(QFileInfo(harness.appFile()).permissions(), QFile::ReadOwner | QFile::WriteOwner |
                                                              QFile::ReadGroup | QFile::ReadUser |
                                                              QFile::WriteUser);
    EXPECT_EQ(QDir(harness.appFolder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"Dialsentry.dat"});
}

}  // namespace
