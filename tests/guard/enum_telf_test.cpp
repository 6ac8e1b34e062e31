#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <string>
#include <vector>

#include "doubles/form_harness.h"
#include "support/full_disk.h"

namespace {

using doubles::fileBytes;
using doubles::FormHarness;

QByteArray fileOf(const std::vector<std::string>& names) {
    QByteArray bytes;
    for (const std::string& name : names) bytes += QByteArray::fromStdString(name) + "\r\n";
    return bytes;
}

QStringList listed(const frmMain& form) {
    QStringList items;
    for (int i = 0; i < form.lstConn->count(); ++i) items << form.lstConn->item(i)->text();
    return items;
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class Snapshot : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(Snapshot, WritesOneCrLfLinePerEntryAndListsThemInOrder) {
    FormHarness harness;
    harness.ras.entries = GetParam();
    const frmMain& form = harness.load();

    EXPECT_EQ(fileBytes(harness.appFile()), fileOf(GetParam()));
    QStringList expected;
    for (const std::string& name : GetParam()) expected << QString::fromStdString(name);
    EXPECT_EQ(listed(form), expected);
    EXPECT_EQ(form.lblConn->text(), QStringLiteral("Nessuna connessione attiva"));
    EXPECT_EQ(form.authorizedFilePath(), harness.appFile());
}

INSTANTIATE_TEST_SUITE_P(Phonebooks, Snapshot,
                         ::testing::Values(std::vector<std::string>{"isp"},
                                           std::vector<std::string>{"isp", "Office", "casa mia"},
                                           std::vector<std::string>{std::string(256, 'n')},
                                           std::vector<std::string>{"Uffici\xC3\xB2",
                                                                    "caf\xC3\xA9 \xE2\x82\xAC"}));

TEST(Snapshot, AsksTheServiceWithAFreshBufferOf256Records) {
    FormHarness harness;
    harness.ras.entries = {"isp"};
    harness.load();

    ASSERT_EQ(harness.ras.calls.size(), 1u);
    const auto& call = harness.ras.calls[0];
    EXPECT_EQ(call.kind, doubles::FakeRemoteAccess::Kind::EnumEntries);
    EXPECT_TRUE(call.reservedNull);
    EXPECT_TRUE(call.phonebookNull);
    EXPECT_EQ(call.recordSize, 264u);
    EXPECT_EQ(call.sizeIn, 67584u);
    EXPECT_EQ(call.countIn, 0u);
}

TEST(Snapshot, KeepsTheBytesOfANameThatIsNotUtf8) {
    FormHarness harness;
    harness.ras.entries = {"Uffici\xF2"};  // a Latin-1 byte on its own
    harness.load();
    EXPECT_EQ(fileBytes(harness.appFile()), QByteArray("Uffici\xF2\r\n"));
}

TEST(Snapshot, AShrunkPhonebookLeavesNoOldLine) {
    FormHarness harness;
    writeBytes(harness.appFile(), "isp\r\noffice\r\nold\r\n");
    harness.ras.entries = {"office"};
    harness.load();
    EXPECT_EQ(fileBytes(harness.appFile()), QByteArray("office\r\n"));
}

TEST(Snapshot, AnEmptyPhonebookLeavesTheOldFileByteForByte) {
    FormHarness harness;
    const QByteArray old("isp\r\nlast line without end");
    writeBytes(harness.appFile(), old);
    const frmMain& form = harness.load();

    EXPECT_EQ(fileBytes(harness.appFile()), old);
    EXPECT_EQ(form.lblConn->text(),
              QStringLiteral("Non sono presenti connessioni di Accesso Remoto."));
    EXPECT_EQ(form.lstConn->count(), 0);
}

TEST(Snapshot, AnEmptyPhonebookCreatesNoFile) {
    FormHarness harness;
    harness.load();
    EXPECT_FALSE(QFile::exists(harness.appFile()));
    EXPECT_FALSE(QFile::exists(harness.dataFile()));
}

TEST(Snapshot, MoreThan256EntriesAreAllAuthorized) {
    FormHarness harness;
    for (int i = 0; i < 300; ++i) harness.ras.entries.push_back("entry " + std::to_string(i));
    const frmMain& form = harness.load();

    EXPECT_EQ(fileBytes(harness.appFile()), fileOf(harness.ras.entries));
    EXPECT_EQ(form.lstConn->count(), 300);
    ASSERT_EQ(harness.ras.calls.size(), 2u);
    EXPECT_EQ(harness.ras.calls[1].sizeIn, 300u * 264);
}

TEST(Snapshot, AnUnwritableProgramFolderSendsTheFileToTheUserDataFolder) {
    FormHarness harness;
    // A folder below a plain file can be written by nobody, not even root.
    writeBytes(harness.appFile(), "");
    harness.appPath = harness.appFile() + QStringLiteral("/bin");
    harness.ras.entries = {"isp"};
    const frmMain& form = harness.load();

    EXPECT_EQ(fileBytes(harness.dataFile()), QByteArray("isp\r\n"));
    EXPECT_EQ(form.authorizedFilePath(), harness.dataFile());
    EXPECT_TRUE(harness.messages.isEmpty());
    EXPECT_EQ(form.lstConn->count(), 1);
}

TEST(Snapshot, AnEmptyPhonebookInAnUnwritableFolderIsReadFromTheUserDataFolder) {
    FormHarness harness;
    writeBytes(harness.appFile(), "");
    harness.appPath = harness.appFile() + QStringLiteral("/bin");
    EXPECT_EQ(harness.load().authorizedFilePath(), harness.dataFile());
}

TEST(Snapshot, AWriteThatFailsEverywhereKeepsTheOldFileAndSaysWhy) {
    FormHarness harness;
    const QByteArray old("isp\r\n");
    writeBytes(harness.appFile(), old);
    harness.ras.entries = {std::string(200, 'a'), std::string(200, 'b')};
    {
        const support::FullDisk disk(64);
        harness.load();
    }
    EXPECT_EQ(fileBytes(harness.appFile()), old);
    EXPECT_FALSE(QFile::exists(harness.dataFile()));
    ASSERT_EQ(harness.messages.size(), 1);
    EXPECT_TRUE(harness.messages[0].contains(harness.appFile()))
        << harness.messages[0].toStdString();
    EXPECT_EQ(harness.form->authorizedFilePath(), harness.appFile());
    EXPECT_EQ(QDir(harness.appFolder()).entryList(QDir::Files), QStringList{"Dialsentry.dat"});
}

}  // namespace
