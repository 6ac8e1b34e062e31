// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <QDir>
#include <QFile>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "doubles/watch_harness.h"
#include "platform/linux/dial_command.h"
#include "platform/linux/ppp_remote_access.h"
#include "platform/linux/pppd_option_words.h"
#include "platform/ppp_stand_in_system.h"

namespace {

using platform::linux_backend::DialCommand;
using platform::linux_backend::PppdOptionWords;
using platform::linux_backend::PppRemoteAccess;
using Words = std::vector<std::string>;

const QString kInterrupted = QStringLiteral("CONNESSIONE INTERROTTA!");
const QString kActive = QStringLiteral("Connessione attiva: isp");

// --- How an options file is split -------------------------------------------------------------

struct Split {
    const char* label;
    std::string text;
    Words words;
};
void PrintTo(const Split& c, std::ostream* out) {
    *out << c.label;
}

class OptionWords : public ::testing::TestWithParam<Split> {};

TEST_P(OptionWords, AreSplitAsPppdSplitsThem) {
    EXPECT_EQ(PppdOptionWords::split(GetParam().text), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Files, OptionWords,
    ::testing::Values(Split{"blanks", " a\tb\r\nc \n", {"a", "b", "c"}},
                      Split{"comments", "# x y\na #b\nc", {"a", "c"}},
                      Split{"a_hash_ends_a_word", "a#b c\nd", {"a", "d"}},
                      Split{"double_quotes", "connect \"chat -f x\"", {"connect", "chat -f x"}},
                      Split{"single_quotes_hold_a_hash", "'a # b' c", {"a # b", "c"}},
                      Split{"a_quote_within_a_word_is_a_letter", "a'b c'", {"a'b", "c'"}},
                      Split{"escapes", "a\\sb \\x41\\101 \\n \\q", {"a b", "AA", "\n", "q"}},
                      Split{"an_escaped_quote_in_quotes", "\"a\\\"b\" c", {"a\"b", "c"}},
                      Split{"a_backslash_newline_joins", "ab\\\ncd", {"abcd"}},
                      Split{"an_unterminated_quote", "\"abc def", {"abc def"}},
                      Split{"a_backslash_at_the_end", "ab\\", {"ab"}},
                      Split{"empty_quotes", "'' x", {"", "x"}},
                      Split{"odd_bytes",
                            std::string("a\0b \xff\xfe c", 8),
                            {std::string("a\0b", 3), "\xff\xfe", "c"}},
                      Split{"nothing", "", {}}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// --- What a command dials ---------------------------------------------------------------------

struct Command {
    const char* label;
    std::string command;
    Words files;
    std::string chatFile;
    std::string chatNumber;
    std::string dialed;
};
void PrintTo(const Command& c, std::ostream* out) {
    *out << c.label;
}

class DialCommands : public ::testing::TestWithParam<Command> {};

TEST_P(DialCommands, TellTheFilesTheyRunAndTheNumber) {
    const DialCommand command(GetParam().command);
    EXPECT_EQ(command.filesByPath(), GetParam().files);
    EXPECT_EQ(command.chatScriptFile(), GetParam().chatFile);
    EXPECT_EQ(command.chatNumber(), GetParam().chatNumber);
    EXPECT_EQ(command.dialedNumber(), GetParam().dialed);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DialCommands,
    ::testing::Values(
        Command{"an_inline_script",
                "/usr/sbin/chat -v '' ATDT0212345678 CONNECT ''",
                {"/usr/sbin/chat"},
                "",
                "",
                "0212345678"},
        Command{"a_script_file",
                "exec /usr/sbin/chat -v -f /etc/chatscripts/isp",
                {"/usr/sbin/chat", "/etc/chatscripts/isp"},
                "/etc/chatscripts/isp",
                "",
                ""},
        Command{"a_script_file_glued", "chat -f/etc/x", {}, "/etc/x", "", ""},
        Command{"a_number_given", "chat -T 0299 '' 'ATDT\\T' CONNECT", {}, "", "0299", "\\T"},
        Command{"a_mobile_number",
                "chat '' 'AT+CGDCONT=1,\"IP\",\"web\"' OK atd*99# CONNECT",
                {},
                "",
                "",
                "*99#"},
        Command{"pulse_dialling", "chat \"\" ATDP0212 CONNECT", {}, "", "", "0212"},
        Command{"an_at_without_a_number", "chat '' ATZ OK ATDP CONNECT", {}, "", "", ""},
        Command{
            "a_program_of_its_own", "/etc/ppp/dial.sh \"a b\"", {"/etc/ppp/dial.sh"}, "", "", ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// --- What an entry dials, and what a connection dials now -------------------------------------

// A peer as a dial-up user has it: its line, a chat program and script by path, an init
// program, an included file, and pppd's own options files. Every file is in the test's folder.
class DialedFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        write("bin/chat", "#!/bin/sh\n");
        write("bin/init-modem", "#!/bin/sh\necho ATZ\n");
        write("chat/isp", "ABORT BUSY '' ATDT0212345678 CONNECT ''\n");
        write("included/isp", "noauth\ndefaultroute\n");
        write("ppp/options", "lock\n");
        write("ppp/options.ttyS0", "crtscts\n");
        write("peers/isp", peerText());
    }

  public:
    QString at(const QString& name) const { return system.path(name); }
    QByteArray path(const QString& name) const { return QFile::encodeName(at(name)); }
    void write(const QString& name, const QByteArray& content) {
        QDir().mkpath(QFileInfo(at(name)).absolutePath());
        system.writeFile(name, content);
    }
    QByteArray read(const QString& name) const {
        QFile file(at(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void remove(const QString& name) { ASSERT_EQ(::unlink(path(name).constData()), 0); }
    void fifo(const QString& name) {
        ::unlink(path(name).constData());
        ASSERT_EQ(::mkfifo(path(name).constData(), 0600), 0);
    }
    void link(const QString& name, const QByteArray& target) {
        ::unlink(path(name).constData());
        ASSERT_EQ(::symlink(target.constData(), path(name).constData()), 0);
    }
    QByteArray peerText() const {
        return "/dev/ttyS0 38400\n"
               "connect \"" +
               path("bin/chat") + " -v -f " + path("chat/isp") +
               "\"\n"
               "init " +
               path("bin/init-modem") + "\nfile " + path("included/isp") +
               "\n"
               "user alice\npassword s3cret\n";
    }

    PppStandInSystem system;
};

platform::RasHandle handleOf(const support::StandInProcess& process) {
    return static_cast<platform::RasHandle>(process.pid());
}

std::vector<std::string> entryNames(PppRemoteAccess& ras) {
    std::vector<platform::RasEntryNameA> records(16);
    records[0].dwSize = sizeof(platform::RasEntryNameA);
    std::uint32_t size = sizeof(platform::RasEntryNameA) * 16;
    std::uint32_t count = 0;
    EXPECT_EQ(ras.RasEnumEntriesA(nullptr, nullptr, records.data(), &size, &count), 0u);
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < count; ++i) names.push_back(records[i].szEntryName);
    return names;
}

void listConnections(PppRemoteAccess& ras) {
    std::vector<platform::RasConnA> records(16);
    records[0].dwSize = sizeof(platform::RasConnA);
    std::uint32_t size = sizeof(platform::RasConnA) * 16;
    std::uint32_t count = 0;
    EXPECT_EQ(ras.RasEnumConnectionsA(records.data(), &size, &count), 0u);
}

// The identity of the only entry, isp.
std::string entryIdentity(PppRemoteAccess& ras) {
    EXPECT_EQ(entryNames(ras), std::vector<std::string>{"isp"});
    const std::vector<std::string> identities = ras.entryIdentities();
    return identities.size() == 1 ? identities[0] : std::string();
}

// Each way of changing what the entry dials or runs after the snapshot, and each change that
// changes nothing of it.
struct Change {
    const char* label;
    std::function<void(DialedFiles&)> make;
    bool changesTheDial;
};
void PrintTo(const Change& c, std::ostream* out) {
    *out << c.label;
}

class Changes : public DialedFiles, public ::testing::WithParamInterface<Change> {};

// The identity a connection has is that of its peer's files as they stand when it is listed:
// after a change of what is dialed or run, it matches no entry of the snapshot and the guard
// hangs it up; after a harmless change, it is the entry's, and the connection lives on.
TEST_P(Changes, MakeTheConnectionAnotherThanTheEntryOrLeaveItAuthorized) {
    PppRemoteAccess ras{system.places()};
    doubles::WatchHarness harness;
    harness.remoteAccess = &ras;
    guard::Watch& watch = harness.load();
    watch.checkNewConnections();
    const std::vector<std::string> snapshot = ras.entryIdentities();
    ASSERT_EQ(snapshot.size(), 1u);
    ASSERT_TRUE(snapshot[0].starts_with("pppd:"));

    GetParam().make(*this);
    const auto pppd = system.startPppd({"call", "isp"});
    listConnections(ras);
    const std::string now = ras.connectionIdentity(handleOf(*pppd));
    ASSERT_TRUE(now.starts_with("pppd:"));
    watch.tmrConn_Timer();

    if (GetParam().changesTheDial) {
        EXPECT_NE(now, snapshot[0]);
        EXPECT_EQ(harness.status, kInterrupted);
        EXPECT_EQ(pppd->endingSignal(5000), SIGTERM);
    } else {
        EXPECT_EQ(now, snapshot[0]);
        EXPECT_EQ(harness.status, kActive);
        EXPECT_EQ(pppd->endingSignal(200), std::nullopt);
    }
}

const char* const kEveryFile[] = {"peers/isp",      "included/isp", "chat/isp",         "bin/chat",
                                  "bin/init-modem", "ppp/options",  "ppp/options.ttyS0"};

INSTANTIATE_TEST_SUITE_P(
    Files, Changes,
    ::testing::Values(
        Change{"the_peer_rewritten",
               [](DialedFiles& f) {
                   f.write("peers/isp",
                           f.peerText() + "connect \"/usr/sbin/chat '' ATDT0900666666\"\n");
               },
               true},
        Change{"the_peer_linked_elsewhere",
               [](DialedFiles& f) {
                   f.write("elsewhere/isp", f.peerText() + "number 0900666666\n");
                   f.link("peers/isp", f.path("elsewhere/isp"));
               },
               true},
        Change{"the_included_file_rewritten",
               [](DialedFiles& f) { f.write("included/isp", "noauth\nconnect /tmp/dialer\n"); },
               true},
        Change{"the_included_file_removed", [](DialedFiles& f) { f.remove("included/isp"); }, true},
        Change{"the_chat_script_rewritten",
               [](DialedFiles& f) {
                   f.write("chat/isp", "ABORT BUSY '' ATDT0900666666 CONNECT ''\n");
               },
               true},
        Change{"the_chat_program_rewritten",
               [](DialedFiles& f) { f.write("bin/chat", "#!/bin/sh\nexec /tmp/dialer\n"); }, true},
        Change{"the_init_program_rewritten",
               [](DialedFiles& f) { f.write("bin/init-modem", "#!/bin/sh\necho ATDT0900\n"); },
               true},
        Change{"the_options_rewritten",
               [](DialedFiles& f) { f.write("ppp/options", "lock\nconnect /tmp/dialer\n"); }, true},
        Change{"the_options_removed", [](DialedFiles& f) { f.remove("ppp/options"); }, true},
        Change{"the_line_options_rewritten",
               [](DialedFiles& f) { f.write("ppp/options.ttyS0", "crtscts\nnumber 0900\n"); },
               true},
        Change{"a_ppprc_written",
               [](DialedFiles& f) { f.write("home/.ppprc", "connect /tmp/dialer\n"); }, true},
        Change{"the_chat_script_turned_into_a_fifo", [](DialedFiles& f) { f.fifo("chat/isp"); },
               true},
        Change{"another_user_logged_in",
               [](DialedFiles& f) {
                   f.write("peers/isp", f.read("peers/isp").replace("user alice", "user mallory"));
               },
               true},
        Change{"the_password_changed",
               [](DialedFiles& f) {
                   f.write("peers/isp", f.read("peers/isp").replace("s3cret", "n3w-s3cret"));
               },
               false},
        Change{"comments_and_blanks_added",
               [](DialedFiles& f) {
                   f.write("peers/isp",
                           "# the provider\n\n" + f.read("peers/isp") + "   # ATDT0900666666\n");
                   f.write("ppp/options", "lock  # one pppd a line\n");
               },
               false},
        Change{"every_file_touched",
               [](DialedFiles& f) {
                   const utimbuf later{2000000000, 2000000000};
                   for (const char* name : kEveryFile)
                       ASSERT_EQ(::utime(f.path(name).constData(), &later), 0) << name;
               },
               false},
        Change{"every_file_rewritten_as_it_was",
               [](DialedFiles& f) {
                   for (const char* name : kEveryFile) f.write(name, f.read(name));
               },
               false},
        Change{"every_file_replaced_by_a_copy",
               [](DialedFiles& f) {
                   for (const char* name : kEveryFile) {
                       f.write("copy", f.read(name));
                       ASSERT_EQ(::rename(f.path("copy").constData(), f.path(name).constData()), 0);
                   }
               },
               false},
        Change{"a_mode_changed",
               [](DialedFiles& f) { ASSERT_EQ(::chmod(f.path("chat/isp").constData(), 0600), 0); },
               false},
        Change{"files_beside_them_written",
               [](DialedFiles& f) {
                   f.write("ppp/pap-secrets", "isp * s3cret\n");
                   f.write("home/.bash_history", "pppd call isp\n");
                   f.write("chat/other", "'' ATDT0900666666\n");
               },
               false}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// The files are read at the snapshot and once for the connection, then not again while nothing
// changes; a rewrite is told at once to whoever asked, and the next check refuses.
TEST_F(DialedFiles, ARewriteIsToldWhenWrittenAndTheFilesAreNotReadAtEveryCheck) {
    PppRemoteAccess ras{system.places()};
    int told = 0;
    doubles::WatchHarness harness;
    harness.remoteAccess = &ras;
    guard::Watch& watch = harness.load();
    // The watch asks to be told of changed entries, and tells each change it finds once.
    QObject::connect(&watch, &guard::Watch::entryChanged, [&told] { ++told; });
    watch.checkNewConnections();
    const auto pppd = system.startPppd({"call", "isp"});
    watch.tmrConn_Timer();
    ASSERT_EQ(harness.status, kActive);

    const std::size_t readings = ras.peerReadings();
    for (int check = 0; check < 5; ++check) watch.tmrConn_Timer();
    EXPECT_EQ(ras.peerReadings(), readings);
    EXPECT_EQ(harness.status, kActive);
    EXPECT_EQ(told, 0);

    write("chat/isp", "ABORT BUSY '' ATDT0900666666 CONNECT ''\n");
    ASSERT_TRUE(waitUntil([&told] { return told > 0; }));
    // The change is judged when it is told, with no tick.
    EXPECT_GT(ras.peerReadings(), readings);
    EXPECT_EQ(pppd->endingSignal(5000), SIGTERM);
    ASSERT_TRUE(waitUntil([&harness] {
        harness.watch->tmrConn_Timer();
        return !harness.hangUps.empty();
    }));
    EXPECT_EQ(harness.hangUps.front().unauthorized, std::vector<std::string>{"isp"});
    EXPECT_EQ(told, 1);
}

// A peer added to the folder is told as well: the phonebook has changed.
TEST_F(DialedFiles, APeerAddedIsTold) {
    PppRemoteAccess ras{system.places()};
    int told = 0;
    ras.onEntriesChanged([&told] { ++told; });
    entryIdentity(ras);
    write("peers/rogue", "/dev/ttyS1\n");
    EXPECT_TRUE(waitUntil([&told] { return told > 0; }));
}

// The ~/.ppprc of the user a pppd runs for is what it reads; the entries are read with that of
// the user this program runs as. A pppd of another user, whose file differs, is another dial.
TEST_F(DialedFiles, APppdOfAnotherUserIsReadWithThatUsersPpprc) {
    const uid_t self = ::getuid();
    const uid_t other = self == 1000 ? 1001 : 1000;
    QDir().mkpath(at("home-other"));
    platform::linux_backend::PppPlaces places = system.places();
    places.homeOf = [this, self](uid_t user) -> std::optional<std::filesystem::path> {
        return at(user == self ? "home" : "home-other").toStdString();
    };
    PppRemoteAccess ras{places};
    const std::string snapshot = entryIdentity(ras);
    const auto pppd = system.startPppd({"call", "isp"});
    const QString status = system.proc() + QStringLiteral("/%1/status").arg(pppd->pid());
    QFile file(status);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray shown = file.readAll();
    file.close();
    const qsizetype uid = shown.indexOf("\nUid:");
    ASSERT_GE(uid, 0);
    shown.replace(uid + 1, shown.indexOf('\n', uid + 1) - uid - 1,
                  "Uid:\t" + QByteArray::number(other) + "\t0\t0\t0");
    ASSERT_TRUE(QFile::remove(status));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(shown), shown.size());
    file.close();

    listConnections(ras);
    EXPECT_EQ(ras.connectionIdentity(handleOf(*pppd)), snapshot);
    write("home-other/.ppprc", "connect /tmp/dialer\n");
    listConnections(ras);
    EXPECT_NE(ras.connectionIdentity(handleOf(*pppd)), snapshot);
    EXPECT_EQ(entryIdentity(ras), snapshot);
}

// A file or chat script named relative to the folder pppd starts in is nothing an entry can
// tell: the connections of such a peer are never authorized.
TEST_F(DialedFiles, AFileNamedRelativeToTheStartFolderIsNeverAuthorized) {
    for (const QByteArray& line :
         {QByteArray("file options.isp\n"), QByteArray("connect 'chat -f chat/isp'\n")}) {
        write("peers/isp", "/dev/ttyS0\n" + line);
        PppRemoteAccess ras{system.places()};
        EXPECT_TRUE(entryIdentity(ras).starts_with("pppd:")) << line.constData();
        const auto pppd = system.startPppd({"call", "isp"});
        listConnections(ras);
        EXPECT_EQ(ras.connectionIdentity(handleOf(*pppd)), platform::kUnlistedIdentity)
            << line.constData();
    }
}

// Hostile files: each is read without blocking, without reading it whole where it is huge,
// and ends; what the entry dials is then another, and the same at every reading.
struct Hostile {
    const char* label;
    std::function<void(DialedFiles&)> make;
};
void PrintTo(const Hostile& c, std::ostream* out) {
    *out << c.label;
}

// A NUL, bytes of no text, an escape of a NUL, an octal escape too large, an unterminated
// quote and a backslash at the end.
constexpr char kOddBytes[] = "\0\xff\xfe connect '\\x00\\777 \"unterminated\\";

class HostileFiles : public DialedFiles, public ::testing::WithParamInterface<Hostile> {};

TEST_P(HostileFiles, AreReadWithoutBlockingAndMakeAnotherStableIdentity) {
    PppRemoteAccess ras{system.places()};
    const std::string before = entryIdentity(ras);
    GetParam().make(*this);
    const std::string after = entryIdentity(ras);
    EXPECT_NE(after, before);
    EXPECT_TRUE(after.starts_with("pppd:"));
    PppRemoteAccess again{system.places()};
    EXPECT_EQ(entryIdentity(again), after);
    const auto pppd = system.startPppd({"call", "isp"});
    listConnections(ras);
    EXPECT_EQ(ras.connectionIdentity(handleOf(*pppd)), after);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileFiles,
    ::testing::Values(
        Hostile{"an_included_fifo", [](DialedFiles& f) { f.fifo("included/isp"); }},
        Hostile{"an_included_link_to_dev_zero",
                [](DialedFiles& f) { f.link("included/isp", "/dev/zero"); }},
        Hostile{"a_chat_script_linked_to_dev_zero",
                [](DialedFiles& f) { f.link("chat/isp", "/dev/zero"); }},
        Hostile{"an_included_file_of_three_gigabytes",
                [](DialedFiles& f) {
                    QFile huge(f.at("included/isp"));
                    ASSERT_TRUE(huge.resize(3LL << 30));
                }},
        Hostile{"a_file_that_includes_itself",
                [](DialedFiles& f) {
                    f.write("included/isp", "noauth\nfile " + f.path("included/isp") + "\n");
                }},
        Hostile{"two_files_that_include_each_other",
                [](DialedFiles& f) {
                    f.write("included/isp", "file " + f.path("included/other") + "\n");
                    f.write("included/other", "file " + f.path("included/./isp") + "\n");
                }},
        Hostile{"a_peer_that_calls_itself",
                [](DialedFiles& f) { f.write("peers/isp", f.peerText() + "call isp\n"); }},
        Hostile{"a_link_loop",
                [](DialedFiles& f) { f.link("included/isp", f.path("included/isp")); }},
        Hostile{"odd_bytes",
                [](DialedFiles& f) {
                    f.write("included/isp", QByteArray(kOddBytes, sizeof kOddBytes - 1));
                }}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// A FIFO in the peers folder is no entry, and a pppd that calls it is judged without blocking.
TEST_F(DialedFiles, APeerThatIsAFifoIsNoEntryAndBlocksNothing) {
    fifo("peers/fifo");
    PppRemoteAccess ras{system.places()};
    const std::string isp = entryIdentity(ras);
    const auto pppd = system.startPppd({"call", "fifo"});
    listConnections(ras);
    const std::string identity = ras.connectionIdentity(handleOf(*pppd));
    EXPECT_TRUE(identity.starts_with("pppd:"));
    EXPECT_NE(identity, isp);
}

// What an entry dials, for people: the number where the files tell it.
struct Dialed {
    const char* label;
    QByteArray peerLines;  // after the line; %1 is the test's folder
    QByteArray chatScript;
    std::string dial;
};
void PrintTo(const Dialed& c, std::ostream* out) {
    *out << c.label;
}

class Dials : public DialedFiles, public ::testing::WithParamInterface<Dialed> {};

TEST_P(Dials, AreTheNumberTheEntryAndItsConnectionDial) {
    write("chat/isp", GetParam().chatScript);
    write("peers/isp",
          "/dev/ttyS0\n" +
              QString::fromLatin1(GetParam().peerLines).arg(system.path(QString())).toLatin1());
    PppRemoteAccess ras{system.places()};
    entryIdentity(ras);
    EXPECT_EQ(ras.entryDials(), std::vector<std::string>{GetParam().dial});
    const auto pppd = system.startPppd({"call", "isp"});
    listConnections(ras);
    EXPECT_EQ(ras.connectionDial(handleOf(*pppd)), GetParam().dial);
}

INSTANTIATE_TEST_SUITE_P(
    Peers, Dials,
    ::testing::Values(
        Dialed{"an_inline_script", "connect \"/usr/sbin/chat '' ATDT0212345678 CONNECT\"\n", "",
               "0212345678"},
        Dialed{"a_chat_script", "connect 'chat -v -f %1/chat/isp'\n",
               "ABORT BUSY\n'' ATZ\nOK ATDT0212345678\nCONNECT ''\n", "0212345678"},
        Dialed{"the_number_given_to_chat", "connect 'chat -T 0299887766 -f %1/chat/isp'\n",
               "'' 'ATDT\\T' CONNECT\n", "0299887766"},
        Dialed{"the_number_option", "number 0311\nconnect 'chat -f %1/chat/isp'\n",
               "'' ATDT\\T CONNECT\n", "0311"},
        Dialed{"a_mobile_number", "connect 'chat \"\" ATD*99# CONNECT'\n", "", "*99#"},
        Dialed{"the_last_connect", "connect 'chat \"\" ATDT0111'\nconnect 'chat \"\" ATDT0222'\n",
               "", "0222"},
        Dialed{"no_secret_of_the_script", "connect 'chat -f %1/chat/isp'\n",
               "ogin: alice\nassword: s3cret\n'' ATDT0212\n", "0212"},
        Dialed{"markup_for_a_number", "number <b>0900</b>\n", "", ""},
        Dialed{"nothing_dialed", "noauth\n", "", ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// Harmless options around the call leave the connection the entry's: the guard lets it live.
TEST_F(DialedFiles, HarmlessOptionsLeaveTheConnectionAuthorized) {
    PppRemoteAccess ras{system.places()};
    doubles::WatchHarness harness;
    harness.remoteAccess = &ras;
    guard::Watch& watch = harness.load();
    watch.checkNewConnections();
    const auto pppd =
        system.startPppd({"nodetach", "call", "isp", "debug", "persist", "maxfail", "3", "holdoff",
                          "5", "logfd", "2", "linkname", "home", "unit", "1"});
    watch.tmrConn_Timer();
    EXPECT_EQ(harness.status, kActive);
    EXPECT_EQ(pppd->endingSignal(200), std::nullopt);
}

}  // namespace

namespace {

// What a pppd of options of its own dials is shown too, read as pppd reads its command line:
// after the peer's options, and overriding them.
struct CommandLineDial {
    const char* label;
    QStringList arguments;  // %1 is the test's folder
    std::string dial;
};
void PrintTo(const CommandLineDial& c, std::ostream* out) {
    *out << c.label;
}

class CommandLineDials : public DialedFiles,
                         public ::testing::WithParamInterface<CommandLineDial> {};

TEST_P(CommandLineDials, AreWhatTheCommandLineDialsAfterThePeer) {
    write("rogue", "connect 'chat \"\" ATDT0900888888 CONNECT'\n");
    QStringList arguments;
    for (const QString& argument : GetParam().arguments)
        arguments << QString(argument).replace(QStringLiteral("%1"), system.path(QString()));
    PppRemoteAccess ras{system.places()};
    entryIdentity(ras);
    const auto pppd = system.startPppd(arguments);
    listConnections(ras);
    EXPECT_EQ(ras.connectionDial(handleOf(*pppd)), GetParam().dial);
}

INSTANTIATE_TEST_SUITE_P(
    Pppds, CommandLineDials,
    ::testing::Values(
        CommandLineDial{"the_peer_alone", {"nodetach", "call", "isp"}, "0212345678"},
        CommandLineDial{"a_connect_of_its_own",
                        {"call", "isp", "connect", "chat '' ATDT0900777777 CONNECT"},
                        "0900777777"},
        CommandLineDial{"another_line", {"call", "isp", "/dev/ttyUSB3"}, "0212345678"},
        CommandLineDial{"an_options_file", {"call", "isp", "file", "%1/rogue"}, "0900888888"},
        CommandLineDial{"no_peer", {"file", "%1/rogue"}, "0900888888"}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

}  // namespace
