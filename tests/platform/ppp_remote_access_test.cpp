// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <memory>
#include <vector>

#include "doubles/watch_harness.h"
#include "platform/linux/ppp_remote_access.h"
#include "support/stand_in_process.h"

namespace {

using platform::linux_backend::PppRemoteAccess;
using support::StandInProcess;
using Names = std::vector<std::string>;

constexpr uid_t kNobody = 65534;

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

Listed connections(PppRemoteAccess& ras, std::uint32_t recordCount = 256) {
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

// A peers folder and a private /proc, both temporary.
class Pppd : public ::testing::Test {
  protected:
    QString peers() const { return folder.filePath(QStringLiteral("peers")); }
    QString proc() const { return folder.filePath(QStringLiteral("proc")); }

    Pppd() {
        QDir().mkpath(peers());
        QDir().mkpath(proc());
    }

    void addPeer(const QString& name) {
        QFile file(peers() + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("/dev/ttyS0 38400\n");
    }

    // A pppd stand-in started as `/usr/sbin/pppd ARGUMENTS` and visible in the private /proc,
    // running as root as far as the backend can tell.
    std::unique_ptr<StandInProcess> startPppd(const QStringList& arguments) {
        auto process = std::make_unique<StandInProcess>(QStringLiteral(STAND_IN_PPPD),
                                                        QStringList{"/usr/sbin/pppd"} + arguments);
        support::exposeProcess(proc(), process->pid());
        return process;
    }

    QTemporaryDir folder;
    PppRemoteAccess ras{peers().toStdString(), proc().toStdString()};
};

TEST_F(Pppd, ThePhonebookIsThePeerFilesInNameOrder) {
    for (const char* name : {"office", "isp", "Casa \xC3\xA8"}) addPeer(name);
    QDir().mkdir(peers() + QStringLiteral("/a-folder"));
    EXPECT_EQ(entries(ras).names, (Names{"Casa \xC3\xA8", "isp", "office"}));
}

TEST_F(Pppd, AMissingPeersFolderIsAnEmptyPhonebook) {
    PppRemoteAccess nowhere(folder.filePath(QStringLiteral("none")).toStdString(),
                            proc().toStdString());
    EXPECT_TRUE(entries(nowhere).names.empty());
}

TEST_F(Pppd, ARunningPppdIsActiveUnderItsPeerWithItsPidAsHandle) {
    const auto isp = startPppd({"call", "isp"});
    const auto office = startPppd({"nodetach", "call", "office", "debug"});
    const auto bare = startPppd({"/dev/ttyS1", "38400"});
    const auto unnamed = startPppd({"call", ""});
    const auto sleeper =
        std::make_unique<StandInProcess>(QStringLiteral("/bin/sleep"), QStringList{"sleep", "30"});
    support::exposeProcess(proc(), sleeper->pid());

    const Listed listed = connections(ras);
    // Newest first; a pppd without `call` is named by its command line; `call ''` is a
    // connection with an empty name.
    EXPECT_EQ(listed.names, (Names{"", "/usr/sbin/pppd /dev/ttyS1 38400", "office", "isp"}));
    EXPECT_EQ(listed.handles,
              (std::vector<platform::RasHandle>{handleOf(*unnamed), handleOf(*bare),
                                                handleOf(*office), handleOf(*isp)}));
}

// Each listing looks at the processes afresh: a pppd started a moment ago is there.
TEST_F(Pppd, EveryListingScansTheProcessesAfresh) {
    const auto isp = startPppd({"call", "isp"});
    EXPECT_EQ(connections(ras).names, Names{"isp"});
    const auto office = startPppd({"call", "office"});
    EXPECT_EQ(connections(ras).names, (Names{"office", "isp"}));
}

// Only the kernel's name for the program and the effective user id tell a pppd: a look-alike is
// never listed, and never signalled.
struct LookAlike {
    const char* label;
    // Starts the look-alike and shows it in the private /proc; nothing when it cannot be made.
    std::unique_ptr<StandInProcess> (*start)(const QString& proc);
};
void PrintTo(const LookAlike& c, std::ostream* out) {
    *out << c.label;
}

class LookAlikes : public Pppd, public ::testing::WithParamInterface<LookAlike> {};

TEST_P(LookAlikes, AreNeitherListedNorSignalled) {
    const auto isp = startPppd({"call", "isp"});
    const auto lookAlike = GetParam().start(proc());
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
                  [](const QString& proc) {
                      auto process = std::make_unique<StandInProcess>(
                          QStringLiteral("/bin/sh"),
                          QStringList{"/usr/sbin/pppd", "-c", "while :; do sleep 1; done", "call",
                                      "isp"});
                      support::exposeProcess(proc, process->pid());
                      return process;
                  }},
        // A file named pppd that an ordinary user runs.
        LookAlike{"pppd_of_an_ordinary_user",
                  [](const QString& proc) {
                      auto process = std::make_unique<StandInProcess>(
                          QStringLiteral(STAND_IN_PPPD), QStringList{"pppd", "call", "isp"});
                      support::exposeProcess(proc, process->pid(), 1000);
                      return process;
                  }},
        // The same, really started as another user, as the kernel itself reports it.
        LookAlike{"pppd_started_by_nobody",
                  [](const QString& proc) -> std::unique_ptr<StandInProcess> {
                      if (::geteuid() != 0) return nullptr;  // root starts it as another user
                      auto process = std::make_unique<StandInProcess>(
                          QStringLiteral(STAND_IN_PPPD), QStringList{"pppd", "call", "isp"},
                          kNobody);
                      support::exposeProcess(proc, process->pid(), std::nullopt);
                      return process;
                  }}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// Past 256 connections the backend asks for the room it needs, as the phonebook does.
TEST_F(Pppd, MoreConnectionsThanTheBufferHoldsAskForTheSizeNeeded) {
    const auto isp = startPppd({"call", "isp"});
    const auto office = startPppd({"call", "office"});
    const Listed tooSmall = connections(ras, 1);
    EXPECT_EQ(tooSmall.result, platform::kRasBufferTooSmall);
    EXPECT_EQ(tooSmall.size, 2u * 412);
    EXPECT_EQ(connections(ras, 2).names, (Names{"office", "isp"}));
}

// 256 authorized pppds cannot hide a 257th: the guard lists them all and hangs up every one.
TEST_F(Pppd, The257thConnectionIsStillSeenAndEveryOneHungUp) {
    addPeer("isp");
    std::vector<std::unique_ptr<StandInProcess>> authorized;
    for (int i = 0; i < 256; ++i) authorized.push_back(startPppd({"call", "isp"}));
    doubles::WatchHarness harness;
    harness.remoteAccess = &ras;
    guard::Watch& watch = harness.load();
    watch.tmrConn_Timer();
    ASSERT_EQ(harness.status, QStringLiteral("Connessione attiva: isp"));

    const auto rogue = startPppd({"call", "rogue"});
    watch.tmrConn_Timer();
    EXPECT_EQ(harness.status, QStringLiteral("CONNESSIONE INTERROTTA!"));
    ASSERT_EQ(harness.hangUps.size(), 1u);
    EXPECT_EQ(harness.hangUps[0].hungUp.size(), 257u);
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

TEST_F(Pppd, APidThatNoLongerBelongsToAPppdIsNeverSignalled) {
    // The pid now belongs to another program, as after the pppd ended and the pid was reused.
    const auto other =
        std::make_unique<StandInProcess>(QStringLiteral("/bin/sleep"), QStringList{"sleep", "30"});
    support::exposeProcess(proc(), other->pid());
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
    EXPECT_EQ(ras.RasHangUpA(0xFFFFFFFF), platform::kRasInvalidHandle);
}

// A pppd of root cannot be hung up by an ordinary user's Dialsentry: the refusal is reported as
// such, never as a connection that is gone.
TEST_F(Pppd, AnOrdinaryUserIsRefusedRootsPppd) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a pppd of root and drop to a user";
    const auto isp = startPppd({"call", "isp"});
    for (const QString& path : {folder.path(), proc()}) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0755), 0);
    }
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0) {
            ::_exit(126);
        }
        ::_exit(static_cast<int>(ras.RasHangUpA(handleOf(*isp))));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(static_cast<std::uint32_t>(WEXITSTATUS(status)), platform::kRasAccessDenied);
    EXPECT_EQ(isp->endingSignal(200), std::nullopt);
}

}  // namespace
