// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QThread>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "doubles/forwarding_remote_access.h"
#include "doubles/watch_harness.h"
#include "platform/linux/ppp_remote_access.h"
#include "platform/ppp_stand_in_system.h"
#include "support/stand_in_process.h"

namespace {

using platform::linux_backend::PppRemoteAccess;
using support::StandInProcess;
using Names = std::vector<std::string>;
using namespace std::chrono_literals;

constexpr uid_t kNobody = 65534;
const QString kInterrupted = QStringLiteral("CONNESSIONE INTERROTTA!");
const QString kNotInterrupted = QStringLiteral("CONNESSIONE NON INTERROTTA!");

struct Listed {
    std::uint32_t result = 0;
    std::uint32_t size = 0;
    Names names;
    std::vector<platform::RasHandle> handles;
};

Listed entries(PppRemoteAccess& ras) {
    std::vector<platform::RasEntryNameA> records(256);
    records[0].dwSize = 264;
    std::uint32_t size = 264 * 256;
    std::uint32_t count = 0;
    EXPECT_EQ(ras.RasEnumEntriesA(nullptr, nullptr, records.data(), &size, &count), 0u);
    Listed listed;
    for (std::uint32_t i = 0; i < count; ++i) listed.names.push_back(records[i].szEntryName);
    return listed;
}

Listed connections(platform::RemoteAccess& ras, std::uint32_t recordCount = 256) {
    std::vector<platform::RasConnA> records(recordCount);
    records[0].dwSize = 412;
    Listed listed;
    listed.size = 412 * recordCount;
    std::uint32_t count = 0;
    listed.result = ras.RasEnumConnectionsA(records.data(), &listed.size, &count);
    if (listed.result != 0) return listed;
    for (std::uint32_t i = 0; i < count; ++i) {
        listed.names.push_back(records[i].szEntryName);
        listed.handles.push_back(records[i].hrasconn);
    }
    return listed;
}

platform::RasHandle handleOf(const StandInProcess& process) {
    return static_cast<platform::RasHandle>(process.pid());
}

// The state letter of a process as the kernel shows it now.
char stateOf(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return '?';
    const QByteArray line = stat.readAll();
    const qsizetype nameEnd = line.lastIndexOf(')');
    return nameEnd >= 0 && nameEnd + 2 < line.size() ? line[nameEnd + 2] : '?';
}

bool becomesZombie(pid_t pid) {
    return waitUntil([pid] { return stateOf(pid) == 'Z'; });
}

// Whether the process has set SIGTERM aside, as its status shows.
bool ignoresSigterm(pid_t pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigIgn:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) & (1ULL << (SIGTERM - 1))) != 0;
    }
    return false;
}

// A peers folder, a private /proc and every other place of the backend, all temporary.
class Pppd : public ::testing::Test {
  protected:
    void addPeer(const QString& name) { system.addPeer(name); }
    std::unique_ptr<StandInProcess> startPppd(const QStringList& arguments) {
        return system.startPppd(arguments);
    }
    QString proc() const { return system.proc(); }

    PppStandInSystem system;
    PppRemoteAccess ras{system.places()};
};

TEST_F(Pppd, ThePhonebookIsThePeerFilesInNameOrder) {
    for (const char* name : {"office", "isp", "Casa \xC3\xA8"}) addPeer(name);
    QDir().mkdir(system.peers() + QStringLiteral("/a-folder"));
    EXPECT_EQ(entries(ras).names, (Names{"Casa \xC3\xA8", "isp", "office"}));
    // Each with what it dials: the same options in another peer file are another entry.
    const std::vector<std::string> identities = ras.entryIdentities();
    ASSERT_EQ(identities.size(), 3u);
    for (const std::string& identity : identities) EXPECT_TRUE(identity.starts_with("pppd:"));
    EXPECT_EQ(std::set<std::string>(identities.begin(), identities.end()).size(), 3u);
}

TEST_F(Pppd, AMissingPeersFolderIsAnEmptyPhonebook) {
    platform::linux_backend::PppPlaces places = system.places();
    places.peers = system.path(QStringLiteral("none")).toStdString();
    PppRemoteAccess nowhere(places);
    EXPECT_TRUE(entries(nowhere).names.empty());
}

TEST_F(Pppd, ARunningPppdIsActiveUnderItsPeerWithItsPidAsHandle) {
    const auto isp = startPppd({"call", "isp"});
    const auto office = startPppd({"nodetach", "call", "office", "debug"});
    const auto bare = startPppd({"/dev/ttyS1", "38400"});
    const auto unnamed = startPppd({"call", ""});
    const auto sleeper = system.start(QStringLiteral("/bin/sleep"), {"sleep", "30"});

    const Listed listed = connections(ras);
    // Newest first; a pppd without `call` is named by its command line; `call ''` is a
    // connection with an empty name.
    EXPECT_EQ(listed.names, (Names{"", "/usr/sbin/pppd /dev/ttyS1 38400", "office", "isp"}));
    EXPECT_EQ(listed.handles,
              (std::vector<platform::RasHandle>{handleOf(*unnamed), handleOf(*bare),
                                                handleOf(*office), handleOf(*isp)}));
    EXPECT_EQ(ras.blindSpot(), platform::kRasSuccess);
}

// Each listing looks at the processes afresh: a pppd started a moment ago is there.
TEST_F(Pppd, EveryListingScansTheProcessesAfresh) {
    const auto isp = startPppd({"call", "isp"});
    EXPECT_EQ(connections(ras).names, Names{"isp"});
    const auto office = startPppd({"call", "office"});
    EXPECT_EQ(connections(ras).names, (Names{"office", "isp"}));
}

// What a command line makes of a connection: every peer called is a name to judge, all under the
// one pid; a connection that is not one plain peer of the peers folder with harmless options is
// unlisted, so that no line can ever authorize it; one that is has the identity of its entry.
struct CommandLine {
    const char* label;
    QStringList arguments;
    Names names;  // none: named by the whole command line
    bool unlisted;
};
void PrintTo(const CommandLine& c, std::ostream* out) {
    *out << c.label;
}

class CommandLines : public Pppd, public ::testing::WithParamInterface<CommandLine> {};

TEST_P(CommandLines, NameEveryPeerCalledAndUnlistEveryConnectionNoPeerDescribes) {
    const CommandLine& line = GetParam();
    for (const std::string& name : line.names) {
        if (!name.empty() && name.find('/') == std::string::npos && name != "." && name != ".." &&
            name.size() <= 255)
            addPeer(QString::fromStdString(name));
    }
    const Names phonebook = entries(ras).names;
    const std::vector<std::string> identities = ras.entryIdentities();
    const auto pppd = startPppd(line.arguments);
    const Names expected =
        line.names.empty()
            ? Names{(QStringList{"/usr/sbin/pppd"} + line.arguments).join(' ').toStdString()}
            : line.names;

    const Listed listed = connections(ras);
    EXPECT_EQ(listed.names, expected);
    for (std::size_t i = 0; i < listed.handles.size(); ++i) {
        EXPECT_EQ(listed.handles[i], handleOf(*pppd));
        const auto entry = std::find(phonebook.begin(), phonebook.end(), listed.names[i]);
        if (line.unlisted) {
            EXPECT_EQ(ras.connectionIdentity(listed.handles[i]), platform::kUnlistedIdentity);
        } else {
            ASSERT_NE(entry, phonebook.end());
            EXPECT_EQ(ras.connectionIdentity(listed.handles[i]),
                      identities[static_cast<std::size_t>(entry - phonebook.begin())]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pppds, CommandLines,
    ::testing::Values(
        CommandLine{"one_peer", {"call", "isp"}, {"isp"}, false},
        CommandLine{"options_around_a_peer", {"nodetach", "call", "isp", "debug"}, {"isp"}, false},
        CommandLine{"two_peers", {"call", "rogue", "call", "isp"}, {"rogue", "isp"}, true},
        CommandLine{"the_peer_twice", {"call", "isp", "call", "isp"}, {"isp", "isp"}, true},
        CommandLine{
            "every_harmless_option",
            {"nodetach",  "updetach",     "-detach", "debug",  "dump",    "dryrun",   "persist",
             "nopersist", "nolog",        "maxfail", "3",      "holdoff", "5",        "logfd",
             "2",         "unit",         "1",       "kdebug", "7",       "linkname", "home",
             "logfile",   "/tmp/isp.log", "ifname",  "ppp9",   "call",    "isp"},
            {"isp"},
            false},
        CommandLine{
            "a_count_that_is_no_number", {"call", "isp", "maxfail", "/dev/ttyS3"}, {"isp"}, true},
        CommandLine{
            "a_harmless_option_without_its_value", {"call", "isp", "linkname"}, {"isp"}, true},
        CommandLine{"connect",
                    {"call", "isp", "connect", "/usr/sbin/chat '' ATDT0900777777"},
                    {"isp"},
                    true},
        CommandLine{"init", {"call", "isp", "init", "/bin/true"}, {"isp"}, true},
        CommandLine{"disconnect", {"call", "isp", "disconnect", "/bin/true"}, {"isp"}, true},
        CommandLine{"welcome", {"call", "isp", "welcome", "/bin/true"}, {"isp"}, true},
        CommandLine{"pty", {"call", "isp", "pty", "/bin/true"}, {"isp"}, true},
        CommandLine{"a_device_path", {"call", "isp", "/dev/ttyUSB3"}, {"isp"}, true},
        CommandLine{"a_tty_name", {"call", "isp", "ttyUSB3"}, {"isp"}, true},
        CommandLine{"a_speed", {"call", "isp", "115200"}, {"isp"}, true},
        CommandLine{"plugin", {"plugin", "rp-pppoe.so", "call", "isp"}, {"isp"}, true},
        CommandLine{"remotename", {"call", "isp", "remotename", "rogue"}, {"isp"}, true},
        CommandLine{"user", {"call", "isp", "user", "rogue"}, {"isp"}, true},
        CommandLine{"number", {"call", "isp", "number", "0900777777"}, {"isp"}, true},
        CommandLine{"socket", {"call", "isp", "socket", "10.0.0.1:3000"}, {"isp"}, true},
        CommandLine{"a_peer_named_call", {"call", "call"}, {"call"}, false},
        CommandLine{"an_option_file", {"call", "isp", "file", "/tmp/options"}, {"isp"}, true},
        CommandLine{
            "an_option_file_before", {"file", "/tmp/options", "call", "isp"}, {"isp"}, true},
        CommandLine{"only_an_option_file", {"file", "/etc/ppp/peers/isp"}, {}, true},
        CommandLine{"a_path_for_a_peer", {"call", "../../../tmp/isp"}, {"../../../tmp/isp"}, true},
        CommandLine{"a_folder_in_the_peer", {"call", "isp/x"}, {"isp/x"}, true},
        CommandLine{"the_folder_itself", {"call", "."}, {"."}, true},
        CommandLine{"the_folder_above", {"call", ".."}, {".."}, true},
        CommandLine{"an_empty_peer", {"call", ""}, {""}, true},
        CommandLine{
            "an_odd_peer_after_a_plain_one", {"call", "isp", "call", "a/b"}, {"isp", "a/b"}, true},
        CommandLine{"a_peer_as_long_as_a_file_name",
                    {"call", QString(255, 'p')},
                    {std::string(255, 'p')},
                    false},
        CommandLine{"a_peer_longer_than_a_file_name",
                    {"call", QString(256, 'p')},
                    {std::string(256, 'p')},
                    true},
        CommandLine{"a_call_without_a_peer", {"debug", "call"}, {}, true},
        CommandLine{"no_call_at_all", {"/dev/ttyS1", "38400"}, {}, true}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// The guard judges each of them: a peer that is not authorized ends the connection, and a
// connection no peer describes is never authorized, whatever it is called.
struct Refused {
    const char* label;
    QStringList arguments;
    Names unauthorized;
};
void PrintTo(const Refused& c, std::ostream* out) {
    *out << c.label;
}

class RefusedPppds : public Pppd, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedPppds, AreHungUpThoughAnAuthorizedPeerIsCalled) {
    addPeer("isp");
    doubles::WatchHarness harness;
    harness.remoteAccess = &ras;
    guard::Watch& watch = harness.load();
    watch.checkNewConnections();
    const auto pppd = startPppd(GetParam().arguments);

    watch.tmrConn_Timer();
    EXPECT_EQ(harness.status, kInterrupted);
    EXPECT_EQ(pppd->endingSignal(5000), SIGTERM);
    ASSERT_TRUE(waitUntil([&harness] { return !harness.hangUps.empty(); }));
    EXPECT_EQ(harness.hangUps[0].unauthorized, GetParam().unauthorized);
}

INSTANTIATE_TEST_SUITE_P(
    Pppds, RefusedPppds,
    ::testing::Values(
        Refused{"a_second_peer", {"call", "rogue", "call", "isp"}, {"rogue", "isp"}},
        Refused{"a_peer_before_it", {"call", "isp", "call", "rogue"}, {"isp", "rogue"}},
        Refused{"an_option_file", {"call", "isp", "file", "/tmp/rogue"}, {"isp"}},
        Refused{"another_number_dialed",
                {"call", "isp", "connect", "/usr/sbin/chat \"\" ATDT0900777777 CONNECT"},
                {"isp"}},
        Refused{"another_line", {"call", "isp", "/dev/ttyUSB3"}, {"isp"}},
        Refused{"another_number", {"call", "isp", "number", "0900777777"}, {"isp"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// Only the kernel's name for the program, or the program's own file name, and the effective
// user id tell a pppd: a look-alike is never listed, and never signalled.
struct LookAlike {
    const char* label;
    // Starts the look-alike and shows it in the private /proc; nothing when it cannot be made.
    std::unique_ptr<StandInProcess> (*start)(PppStandInSystem& system);
};
void PrintTo(const LookAlike& c, std::ostream* out) {
    *out << c.label;
}

class LookAlikes : public Pppd, public ::testing::WithParamInterface<LookAlike> {};

TEST_P(LookAlikes, AreNeitherListedNorSignalled) {
    const auto isp = startPppd({"call", "isp"});
    const auto lookAlike = GetParam().start(system);
    if (!lookAlike) GTEST_SKIP() << "needs root to start a process as another user";

    EXPECT_EQ(connections(ras).names, Names{"isp"});
    EXPECT_NE(ras.RasHangUpA(handleOf(*lookAlike)), platform::kRasSuccess);
    EXPECT_EQ(lookAlike->endingSignal(200), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Processes, LookAlikes,
    ::testing::Values(
        // `exec -a pppd`: the argument vector says pppd, the program is another.
        LookAlike{"another_program_called_pppd",
                  [](PppStandInSystem& system) {
                      return system.start(
                          QStringLiteral("/bin/sh"),
                          {"/usr/sbin/pppd", "-c", "while :; do sleep 1; done", "call", "isp"});
                  }},
        // A file named pppd that an ordinary user runs.
        LookAlike{
            "pppd_of_an_ordinary_user",
            [](PppStandInSystem& system) {
                return system.start(QStringLiteral(STAND_IN_PPPD), {"pppd", "call", "isp"}, 1000);
            }},
        // The same, really started as another user, as the kernel itself reports it.
        LookAlike{"pppd_started_by_nobody",
                  [](PppStandInSystem& system) -> std::unique_ptr<StandInProcess> {
                      if (::geteuid() != 0) return nullptr;  // root starts it as another user
                      auto process = std::make_unique<StandInProcess>(
                          QStringLiteral(STAND_IN_PPPD), QStringList{"pppd", "call", "isp"},
                          kNobody);
                      support::exposeProcess(system.proc(), process->pid(), std::nullopt);
                      return process;
                  }}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// pppd started through a link of another name: the kernel names it after the link, but it runs
// the pppd program, and a guard that may read which program a process runs sees that.
TEST_F(Pppd, APppdStartedUnderAnotherNameIsListedAndHungUp) {
    const QString dialer = system.path(QStringLiteral("dialer"));
    ASSERT_TRUE(QFile::link(QStringLiteral(STAND_IN_PPPD), dialer));
    const auto rogue =
        system.start(dialer, {dialer, "call", "rogue"}, 0, support::ProgramShown::Yes);

    const Listed listed = connections(ras);
    EXPECT_EQ(listed.names, Names{"rogue"});
    EXPECT_EQ(listed.handles, std::vector<platform::RasHandle>{handleOf(*rogue)});
    EXPECT_EQ(ras.RasHangUpA(handleOf(*rogue)), platform::kRasSuccess);
    EXPECT_EQ(rogue->endingSignal(5000), SIGTERM);
}

// A pppd that has ended is no connection, though its parent has not yet reaped it.
TEST_F(Pppd, AZombieIsNoConnection) {
    const auto isp = startPppd({"call", "isp"});
    ASSERT_EQ(::kill(isp->pid(), SIGKILL), 0);
    ASSERT_TRUE(becomesZombie(isp->pid()));

    EXPECT_TRUE(connections(ras).names.empty());
    EXPECT_EQ(ras.RasHangUpA(handleOf(*isp)), platform::kRasInvalidHandle);
}

// Shows the process in the private /proc as the kernel shows one that has begun to exit: the
// flag PF_EXITING among those of its stat line, which is otherwise its real one.
void showExiting(const QString& procFolder, pid_t pid) {
    QFile real(QStringLiteral("/proc/%1/stat").arg(pid));
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    const QByteArray line = real.readAll();
    const qsizetype nameEnd = line.lastIndexOf(')');
    QList<QByteArray> fields = line.mid(nameEnd + 2).split(' ');
    ASSERT_GT(fields.size(), 6);
    fields[6] = QByteArray::number(fields[6].toUInt() | 0x4U);  // field 9, the flags
    const QString shown = QStringLiteral("%1/%2/stat").arg(procFolder).arg(pid);
    ASSERT_TRUE(QFile::remove(shown));
    QFile stat(shown);
    ASSERT_TRUE(stat.open(QIODevice::WriteOnly));
    stat.write(line.left(nameEnd + 2) + fields.join(' '));
}

// A pppd on its way out is no connection: it has already given up its command line, and would
// show as a connection of no name, which no line authorizes, while it ends.
TEST_F(Pppd, APppdThatHasBegunToExitIsNoConnection) {
    const auto isp = startPppd({"call", "isp"});
    const auto office = startPppd({"call", "office"});
    showExiting(proc(), isp->pid());

    EXPECT_EQ(connections(ras).names, Names{"office"});
    EXPECT_EQ(ras.RasHangUpA(handleOf(*isp)), platform::kRasInvalidHandle);
}

// A process whose main thread has ended shows as a zombie while its other threads run on: it is
// still there, though the kernel no longer shows its command line, and no peer describes it.
TEST_F(Pppd, APppdWhoseMainThreadEndedIsStillAConnection) {
    const auto isp = std::make_unique<StandInProcess>(
        QStringLiteral(STAND_IN_PPPD),
        QStringList{"/usr/sbin/pppd", "call", "isp", "main-thread-exits"});
    ASSERT_TRUE(becomesZombie(isp->pid()));
    support::exposeProcess(proc(), isp->pid());

    const Listed listed = connections(ras);
    EXPECT_EQ(listed.handles, std::vector<platform::RasHandle>{handleOf(*isp)});
    EXPECT_EQ(ras.connectionIdentity(handleOf(*isp)), platform::kUnlistedIdentity);
    EXPECT_EQ(ras.RasHangUpA(handleOf(*isp)), platform::kRasSuccess);
    EXPECT_EQ(isp->endingSignal(5000), SIGTERM);
}

// Shows a pid in the private /proc as the kernel shows a kernel thread: root's, with the flag
// PF_KTHREAD among those of its stat line, and no program.
void showKernelThread(const QString& procFolder, pid_t pid) {
    const QString shown = QStringLiteral("%1/%2/").arg(procFolder).arg(pid);
    ASSERT_TRUE(QDir().mkpath(shown));
    const std::pair<const char*, QByteArray> files[] = {
        {"comm", "kworker/0:1\n"},
        {"cmdline", ""},
        {"status", "Name:\tkworker/0:1\nPPid:\t2\nUid:\t0\t0\t0\t0\nThreads:\t1\n"},
        {"stat", QByteArray::number(pid) + " (kworker/0:1) I 2 0 0 0 -1 2129984 0 0 0 0 0 0 0 0 "
                                           "20 0 1 0 18 0 0\n"}};
    for (const auto& [name, content] : files) {
        QFile file(shown + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
}

// The scan tells a kernel thread again by its lack of a program alone; a pppd that has its pid
// since runs one, and is seen at once.
TEST_F(Pppd, APppdOnThePidOfAKernelThreadIsSeenAtOnce) {
    const auto isp = std::make_unique<StandInProcess>(QStringLiteral(STAND_IN_PPPD),
                                                      QStringList{"/usr/sbin/pppd", "call", "isp"});
    showKernelThread(proc(), isp->pid());
    EXPECT_TRUE(connections(ras).names.empty());
    EXPECT_TRUE(connections(ras).names.empty());

    ASSERT_TRUE(QDir(QStringLiteral("%1/%2").arg(proc()).arg(isp->pid())).removeRecursively());
    support::exposeProcess(proc(), isp->pid(), 0, support::ProgramShown::Yes);
    EXPECT_EQ(connections(ras).names, Names{"isp"});
}

// Shows a file of an exposed process as this text, in place of the kernel's.
void showFile(const QString& procFolder, pid_t pid, const char* name, const QByteArray& text) {
    const QString shown = QStringLiteral("%1/%2/%3").arg(procFolder).arg(pid).arg(name);
    QFile::remove(shown);
    QFile file(shown);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(text), text.size());
}

// Shows the kernel's own file of an exposed process again.
void showKernelsFile(const QString& procFolder, pid_t pid, const char* name) {
    const QString shown = QStringLiteral("%1/%2/%3").arg(procFolder).arg(pid).arg(name);
    QFile::remove(shown);
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/%1/%2").arg(pid).arg(name), shown));
}

// A process caught in the middle of becoming a pppd, read by a backend whose pause between two
// reads runs `meanwhile` (what the process does in the meantime) and is counted.
class MidStart : public Pppd {
  protected:
    PppRemoteAccess& backend(bool leftToNextScan = false) {
        midStart.emplace(system.places(), platform::linux_backend::PppCompany{},
                         platform::linux_backend::MidStartRereads{
                             .tries = 3,
                             .pause =
                                 [this] {
                                     ++pauses;
                                     if (meanwhile) std::exchange(meanwhile, nullptr)();
                                 },
                             .leftToNextScan = leftToNextScan});
        return *midStart;
    }

    std::function<void()> meanwhile;
    int pauses = 0;
    std::optional<PppRemoteAccess> midStart;
};

// The kernel shows the new program's name before its arguments: the command line reads empty
// once, and full at the next read, within the same listing.
TEST_F(MidStart, ACommandLineReadEmptyIsReadAgainBeforeThePppdIsJudged) {
    const auto isp = startPppd({"call", "isp"});
    showFile(proc(), isp->pid(), "cmdline", "");
    meanwhile = [&] { showKernelsFile(proc(), isp->pid(), "cmdline"); };

    PppRemoteAccess& rereading = backend();
    EXPECT_EQ(connections(rereading).names, Names{"isp"});
    EXPECT_EQ(pauses, 1);
    EXPECT_NE(rereading.connectionIdentity(handleOf(*isp)), platform::kUnlistedIdentity);
}

// One that stays empty is read a few times only, and is then a connection no peer describes.
TEST_F(MidStart, ACommandLineThatStaysEmptyIsANamelessConnectionAfterAFewTries) {
    const auto isp = startPppd({"call", "isp"});
    showFile(proc(), isp->pid(), "cmdline", "");

    PppRemoteAccess& rereading = backend();
    const Listed listed = connections(rereading);
    EXPECT_EQ(listed.handles, std::vector<platform::RasHandle>{handleOf(*isp)});
    EXPECT_EQ(pauses, 3);
    EXPECT_EQ(rereading.connectionIdentity(handleOf(*isp)), platform::kUnlistedIdentity);
}

// Where the kernel tells of each program's start, one still caught mid-start is left to the next
// listing, which reads it again whatever the kernel told meanwhile, and judges what it reads.
TEST_F(MidStart, OneLeftToTheNextListingIsJudgedThereAsItReads) {
    const auto isp = startPppd({"call", "isp"});
    const auto rogue = startPppd({"call", "rogue"});
    showFile(proc(), isp->pid(), "cmdline", "");
    showFile(proc(), rogue->pid(), "cmdline", "");

    PppRemoteAccess& rereading = backend(true);
    EXPECT_TRUE(connections(rereading).names.empty());
    showKernelsFile(proc(), isp->pid(), "cmdline");
    const Listed listed = connections(rereading);
    EXPECT_EQ(listed.handles.size(), 2u);
    EXPECT_NE(rereading.connectionIdentity(handleOf(*isp)), platform::kUnlistedIdentity);
    EXPECT_EQ(rereading.connectionIdentity(handleOf(*rogue)), platform::kUnlistedIdentity);
}

// A child of pppd on its way to run a script is still named pppd while it already runs the
// script's program: read again, it has its own name, and is no connection. A process that stays
// named pppd while it runs another program is judged as it reads, as before.
TEST_F(MidStart, AProcessNamedPppdThatRunsAnotherProgramIsReadAgain) {
    const auto script =
        system.start(QStringLiteral("/bin/sleep"), {"ip-up", "60"}, 0, support::ProgramShown::Yes);
    showFile(proc(), script->pid(), "comm", "pppd\n");
    meanwhile = [&] { showKernelsFile(proc(), script->pid(), "comm"); };
    EXPECT_TRUE(connections(backend()).names.empty());
    EXPECT_EQ(pauses, 1);

    showFile(proc(), script->pid(), "comm", "pppd\n");
    const Listed listed = connections(backend());
    EXPECT_EQ(listed.handles, std::vector<platform::RasHandle>{handleOf(*script)});
    EXPECT_EQ(pauses, 4);
}

// At the guard's start, as the service's first check at its first moment: an authorized pppd
// caught while it starts is not hung up; one whose command line stays empty is.
TEST_F(MidStart, AtTheGuardsStartAnAuthorizedPppdCaughtStartingIsNotHungUp) {
    addPeer("isp");
    const auto isp = startPppd({"call", "isp"});
    showFile(proc(), isp->pid(), "cmdline", "");
    meanwhile = [&] { showKernelsFile(proc(), isp->pid(), "cmdline"); };
    doubles::WatchHarness harness;
    harness.remoteAccess = &backend();
    guard::Watch& watch = harness.load();
    watch.checkNewConnections();  // as the service's start does, before its first check
    watch.tmrConn_Timer();
    EXPECT_EQ(harness.status, QStringLiteral("Connessione attiva: isp"));
    EXPECT_EQ(isp->endingSignal(100), std::nullopt);
    EXPECT_TRUE(harness.hangUps.empty());
}

TEST_F(MidStart, AtTheGuardsStartAPppdThatStaysNamelessIsHungUp) {
    addPeer("isp");
    const auto isp = startPppd({"call", "isp"});
    showFile(proc(), isp->pid(), "cmdline", "");
    doubles::WatchHarness harness;
    harness.remoteAccess = &backend();
    guard::Watch& watch = harness.load();
    watch.checkNewConnections();  // as the service's start does, before its first check
    watch.tmrConn_Timer();
    EXPECT_EQ(harness.status, kInterrupted);
    EXPECT_EQ(isp->endingSignal(5000), SIGTERM);
    ASSERT_TRUE(waitUntil([&harness] { return !harness.hangUps.empty(); }));
    EXPECT_EQ(harness.hangUps[0].unauthorized, Names{""});
}

// Past 256 connections the backend asks for the room it needs, as the phonebook does.
TEST_F(Pppd, MoreConnectionsThanTheBufferHoldsAskForTheSizeNeeded) {
    const auto isp = startPppd({"call", "isp"});
    const auto office = startPppd({"call", "office"});
    const Listed tooSmall = connections(ras, 1);
    EXPECT_EQ(tooSmall.result, platform::kRasBufferTooSmall);
    EXPECT_EQ(tooSmall.size, 2u * 412);
    EXPECT_EQ(connections(ras, 2).names, (Names{"office", "isp"}));
}

// 256 authorized pppds cannot hide a 257th: the guard lists them all and hangs up every one. The
// hang-up is over once every pppd has ended, which is told as each one ends.
TEST_F(Pppd, The257thConnectionIsStillSeenAndEveryOneHungUp) {
    addPeer("isp");
    std::vector<std::unique_ptr<StandInProcess>> authorized;
    for (int i = 0; i < 256; ++i) authorized.push_back(startPppd({"call", "isp"}));
    doubles::WatchHarness harness;
    harness.remoteAccess = &ras;
    guard::Watch& watch = harness.load();
    watch.checkNewConnections();
    watch.tmrConn_Timer();
    ASSERT_EQ(harness.status, QStringLiteral("Connessione attiva: isp"));

    const auto rogue = startPppd({"call", "rogue"});
    watch.tmrConn_Timer();
    EXPECT_EQ(harness.status, kInterrupted);
    ASSERT_TRUE(waitUntil([&harness] { return !harness.hangUps.empty(); }));
    ASSERT_EQ(harness.hangUps.size(), 1u);
    EXPECT_EQ(harness.hangUps[0].hungUp.size(), 257u);
    EXPECT_TRUE(harness.hangUps[0].failed.empty());
    EXPECT_EQ(rogue->endingSignal(10000), SIGTERM);
    for (const auto& process : authorized) EXPECT_EQ(process->endingSignal(10000), SIGTERM);
}

TEST_F(Pppd, HangingUpSendsSigtermToThatPppd) {
    const auto isp = startPppd({"call", "isp"});
    const auto office = startPppd({"call", "office"});
    EXPECT_EQ(ras.RasHangUpA(handleOf(*isp)), 0u);
    EXPECT_EQ(isp->endingSignal(5000), SIGTERM);
    EXPECT_EQ(office->endingSignal(0), std::nullopt);
}

// The end of a pppd asked to end is told at once, so that the guard sees the hang-up done
// without waiting for its next tick; the pppd is then no longer listed, though not yet reaped.
TEST_F(Pppd, TheEndOfAPppdAskedToEndIsToldAtOnce) {
    int told = 0;
    ras.RasConnectionNotification([&told] { ++told; });
    const auto isp = startPppd({"call", "isp"});
    const auto office = startPppd({"call", "office"});

    ASSERT_EQ(ras.RasHangUpA(handleOf(*isp)), platform::kRasSuccess);
    ASSERT_TRUE(waitUntil([&told] { return told > 0; }));
    EXPECT_EQ(told, 1);
    EXPECT_EQ(connections(ras).names, Names{"office"});
    EXPECT_EQ(isp->endingSignal(0), SIGTERM);
}

// The guard's own count of the hang-ups it asks for.
class CountedHangUps final : public doubles::ForwardingRemoteAccess {
  public:
    using ForwardingRemoteAccess::ForwardingRemoteAccess;
    std::uint32_t RasHangUpA(platform::RasHandle connection) override {
        ++hangUps;
        return ForwardingRemoteAccess::RasHangUpA(connection);
    }

    int hangUps = 0;
};

// A pppd that lives on through SIGTERM is not hung up: once the deadline has passed the guard
// says so, and it keeps asking at every check.
TEST_F(Pppd, APppdThatIgnoresSigtermIsNotInterruptedAndAskedAgain) {
    addPeer("isp");
    CountedHangUps counted(ras);
    doubles::WatchHarness harness;
    harness.remoteAccess = &counted;
    guard::Watch& watch = harness.load();
    watch.checkNewConnections();
    watch.setHangUpDeadline(100ms);
    const auto rogue = startPppd({"call", "rogue", "ignore-sigterm"});
    ASSERT_TRUE(waitUntil([&rogue] { return ignoresSigterm(rogue->pid()); }));

    watch.tmrConn_Timer();
    EXPECT_EQ(counted.hangUps, 1);
    EXPECT_TRUE(harness.hangUps.empty());
    QThread::msleep(150);
    watch.tmrConn_Timer();
    EXPECT_EQ(counted.hangUps, 2);
    EXPECT_EQ(harness.status, kNotInterrupted);
    EXPECT_EQ(watch.status().reason, platform::kRasStillActive);
    ASSERT_EQ(harness.hangUps.size(), 1u);
    EXPECT_EQ(harness.hangUps[0].failed,
              (std::vector<guard::HangUpFailure>{{"rogue", platform::kRasStillActive}}));

    watch.tmrConn_Timer();
    EXPECT_EQ(counted.hangUps, 3);
    EXPECT_EQ(harness.status, kNotInterrupted);
    EXPECT_EQ(rogue->endingSignal(0), std::nullopt);
}

TEST_F(Pppd, APidThatNoLongerBelongsToAPppdIsNeverSignalled) {
    // The pid now belongs to another program, as after the pppd ended and the pid was reused.
    const auto other = system.start(QStringLiteral("/bin/sleep"), {"sleep", "30"});
    EXPECT_NE(ras.RasHangUpA(handleOf(*other)), 0u);
    EXPECT_EQ(other->endingSignal(200), std::nullopt);
}

TEST_F(Pppd, APppdThatAlreadyEndedIsReportedNotSignalled) {
    const auto isp = startPppd({"call", "isp"});
    const auto handle = handleOf(*isp);
    ::kill(isp->pid(), SIGKILL);
    ASSERT_EQ(isp->endingSignal(5000), SIGKILL);
    EXPECT_EQ(ras.RasHangUpA(handle), platform::kRasInvalidHandle);
    EXPECT_EQ(ras.RasHangUpA(0), platform::kRasInvalidHandle);
    EXPECT_EQ(ras.RasHangUpA(0x7FFFFFFF), platform::kRasInvalidHandle);
    EXPECT_EQ(ras.RasHangUpA(0xFFFFFFFF), platform::kRasInvalidHandle);
}

// A pppd of root cannot be hung up by an ordinary user's Dialsentry: the refusal is reported as
// such, never as a connection that is gone.
TEST_F(Pppd, AnOrdinaryUserIsRefusedRootsPppd) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a pppd of root and drop to a user";
    const auto isp = startPppd({"call", "isp"});
    const int result = system.runAsOrdinaryUser(
        [this, &isp] { return static_cast<int>(ras.RasHangUpA(handleOf(*isp))); });
    EXPECT_EQ(result, static_cast<int>(platform::kRasAccessDenied));
    EXPECT_EQ(isp->endingSignal(200), std::nullopt);
}

// A process folder that cannot be read is no proof that no pppd runs: the listing fails.
TEST_F(Pppd, AProcessFolderThatCannotBeReadFailsTheListing) {
    platform::linux_backend::PppPlaces places = system.places();
    places.proc = system.path(QStringLiteral("gone")).toStdString();
    PppRemoteAccess blind(places);
    EXPECT_EQ(connections(blind).result, platform::kRasProcessesUnreadable);
    EXPECT_EQ(blind.blindSpot(), platform::kRasProcessesUnreadable);
}

// Descriptors held all but a few of this process's allowance while listing, and given back.
class DescriptorsHeld {
  public:
    explicit DescriptorsHeld(int left) {
        for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0; fd = ::dup(fd))
            held_.push_back(fd);
        for (int i = 0; i < left && !held_.empty(); ++i) {
            ::close(held_.back());
            held_.pop_back();
        }
    }
    DescriptorsHeld(const DescriptorsHeld&) = delete;
    DescriptorsHeld& operator=(const DescriptorsHeld&) = delete;
    ~DescriptorsHeld() {
        for (const int fd : held_) ::close(fd);
    }

  private:
    std::vector<int> held_;
};

// However few descriptors are left, a listing either sees the pppd or fails: it never answers
// that nothing runs.
TEST_F(Pppd, RunningOutOfDescriptorsNeverHidesAPppd) {
    const auto isp = startPppd({"call", "isp"});
    // Once with descriptors to spare, which also lets a sanitizer check its calls, as it cannot
    // without a descriptor of its own.
    ASSERT_EQ(connections(ras).names, Names{"isp"});
    rlimit allowance{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &allowance), 0);
    rlimit lowered = allowance;
    lowered.rlim_cur = std::min<rlim_t>(allowance.rlim_cur, 1024);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::vector<Listed> listings;
    for (int left = 0; left <= 6; ++left) {
        const DescriptorsHeld held(left);
        listings.push_back(connections(ras));
    }
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &allowance), 0);

    EXPECT_EQ(listings.front().result, platform::kRasProcessesUnreadable);
    for (std::size_t left = 0; left < listings.size(); ++left) {
        if (listings[left].result == platform::kRasProcessesUnreadable) continue;
        EXPECT_EQ(listings[left].result, platform::kRasSuccess) << left << " left";
        EXPECT_EQ(listings[left].names, Names{"isp"}) << left << " left";
    }
    EXPECT_EQ(listings.back().names, Names{"isp"});
}

// How the process folder is mounted tells whether an ordinary user sees every process.
struct Mount {
    const char* label;
    QByteArray procLines;  // %1 is the folder, %2 the ordinary user's group, %3 the folder above
    bool hidden;
};
void PrintTo(const Mount& c, std::ostream* out) {
    *out << c.label;
}

class ProcMounts : public Pppd, public ::testing::WithParamInterface<Mount> {};

TEST_P(ProcMounts, TellAnOrdinaryUserWhatItMayNotSee) {
    system.setMountTable("1 0 8:1 / / rw,relatime - ext4 /dev/root rw\n" +
                         QString::fromLatin1(GetParam().procLines)
                             .arg(proc())
                             .arg(PppStandInSystem::ordinaryGroup())
                             .arg(system.path(QString()))
                             .toLatin1());
    const auto isp = startPppd({"call", "isp"});
    const int blindSpot = system.runAsOrdinaryUser([this] {
        const Listed listed = connections(ras);
        if (listed.result != platform::kRasSuccess || listed.names != Names{"isp"}) return 1;
        return ras.blindSpot() == platform::kRasProcessesHidden ? 2 : 0;
    });
    EXPECT_EQ(blindSpot, GetParam().hidden ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Mounts, ProcMounts,
    ::testing::Values(
        Mount{"no_hidepid", "22 1 0:20 / %1 rw,relatime - proc proc rw\n", false},
        Mount{"hidepid_0", "22 1 0:20 / %1 rw,relatime - proc proc rw,hidepid=0\n", false},
        Mount{"hidepid_off", "22 1 0:20 / %1 rw - proc proc rw,hidepid=off\n", false},
        Mount{"hidepid_1", "22 1 0:20 / %1 rw,relatime - proc proc rw,hidepid=1\n", true},
        Mount{"hidepid_2", "22 1 0:20 / %1 rw,relatime - proc proc rw,hidepid=2\n", true},
        Mount{"hidepid_noaccess", "22 1 0:20 / %1 rw - proc proc rw,hidepid=noaccess\n", true},
        Mount{"hidepid_invisible", "22 1 0:20 / %1 rw - proc proc rw,hidepid=invisible\n", true},
        Mount{"hidepid_ptraceable", "22 1 0:20 / %1 rw - proc proc rw,hidepid=ptraceable\n", true},
        Mount{"hidepid_with_the_users_group", "22 1 0:20 / %1 rw - proc proc rw,hidepid=2,gid=%2\n",
              false},
        Mount{"hidepid_with_another_group", "22 1 0:20 / %1 rw - proc proc rw,hidepid=2,gid=4242\n",
              true},
        Mount{"hidepid_mounted_over_a_plain_proc",
              "22 1 0:20 / %1 rw - proc proc rw\n23 1 0:21 / %1 rw - proc proc rw,hidepid=2\n",
              true},
        Mount{"a_plain_proc_mounted_over_hidepid",
              "22 1 0:20 / %1 rw - proc proc rw,hidepid=2\n23 1 0:21 / %1 rw - proc proc rw\n",
              false},
        Mount{"hidepid_on_the_folder_above", "22 1 0:20 / %3 rw - proc proc rw,hidepid=2\n", true},
        Mount{"hidepid_on_another_folder", "22 1 0:20 / %1-other rw - proc proc rw,hidepid=2\n",
              false}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// Nothing tells an ordinary user what he sees when the mount table cannot be read.
TEST_F(Pppd, AnUnreadableMountTableIsABlindSpotForAnOrdinaryUser) {
    QFile::remove(system.mountTable());
    const int blindSpot = system.runAsOrdinaryUser([this] {
        return connections(ras).result == platform::kRasSuccess &&
                       ras.blindSpot() == platform::kRasProcessesHidden
                   ? 1
                   : 0;
    });
    EXPECT_EQ(blindSpot, 1);
}

TEST_F(Pppd, RootSeesEveryProcessWhateverTheMount) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    system.setMountTable(("22 1 0:20 / " + proc() + " rw - proc proc rw,hidepid=2\n").toLatin1());
    const auto isp = startPppd({"call", "isp"});
    EXPECT_EQ(connections(ras).names, Names{"isp"});
    EXPECT_EQ(ras.blindSpot(), platform::kRasSuccess);
}

}  // namespace
