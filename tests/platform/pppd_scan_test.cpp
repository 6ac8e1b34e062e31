// SPDX-License-Identifier: MIT
// What the scans of the process folder keep between them: a process is looked at in full again
// only when it is new or has changed, and every change that can make a pppd of a process is
// seen at the next scan, with stand-in processes that change as the kernel shows them.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/linux/pppd_processes.h"
#include "platform/ppp_stand_in_system.h"
#include "support/stand_in_process.h"

namespace {

using platform::linux_backend::PppdProcess;
using platform::linux_backend::PppdProcesses;
using support::StandInProcess;

std::vector<pid_t> pidsOf(const std::optional<std::vector<PppdProcess>>& pppds) {
    std::vector<pid_t> pids;
    if (!pppds) return {-1};  // a listing that failed
    for (const PppdProcess& pppd : *pppds) pids.push_back(pppd.pid);
    std::ranges::sort(pids);
    return pids;
}

QByteArray realFile(pid_t pid, const char* name) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString realProgram(pid_t pid) {
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
}

int descriptorsOpen() {
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd"))
                                .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                                .size());
}

// A process folder of stand-ins, and the scans of it.
class PppdScan : public ::testing::Test {
  protected:
    // A shell, shown running as root with its program, that waits for a line on a FIFO and
    // then runs `then`, keeping its pid, with `argument` as $1; started as PROGRAM under the
    // argument vector's name.
    std::unique_ptr<StandInProcess> startWaiting(const QString& program, const QString& name,
                                                 const QString& then, const QString& argument) {
        const QString fifo = system.path(QStringLiteral("go-%1").arg(++fifos_));
        EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        fifo_ = fifo;
        return system.start(
            program, {name, "-c", QStringLiteral("read line < \"$0\"; ") + then, fifo, argument}, 0,
            support::ProgramShown::Yes);
    }
    // Lets the waiting shell go on, and waits until what it does shows.
    void go(const std::function<bool()>& done) {
        QFile fifo(fifo_);
        ASSERT_TRUE(fifo.open(QIODevice::WriteOnly));
        fifo.write("go\n");
        fifo.close();
        ASSERT_TRUE(waitUntil(done));
    }
    // Shows the program a process runs now, as the kernel would.
    void showProgramOf(pid_t pid) {
        const QString shown = QStringLiteral("%1/%2/exe").arg(system.proc()).arg(pid);
        QFile::remove(shown);
        ASSERT_TRUE(QFile::link(realProgram(pid), shown));
    }
    // Sleepers of an ordinary program, shown running as root with it, as most of a machine's.
    std::vector<std::unique_ptr<StandInProcess>> startSleepers(int count) {
        std::vector<std::unique_ptr<StandInProcess>> sleepers;
        for (int i = 0; i < count; ++i) {
            sleepers.push_back(system.start(QStringLiteral("/bin/sleep"), {"sleep", "60"}, 0,
                                            support::ProgramShown::Yes));
        }
        return sleepers;
    }

    PppStandInSystem system;
    PppdProcesses processes{system.proc().toStdString()};

  private:
    int fifos_ = 0;
    QString fifo_;
};

// Nothing changed: the processes known are glanced at, not looked at in full; a pppd is read in
// full at every scan, so that its user, state and command line are always as they are now.
TEST_F(PppdScan, AScanLooksInFullOnlyAtWhatIsNewAndAtThePppds) {
    const auto sleepers = startSleepers(10);
    const auto isp = system.startPppd({"call", "isp"});
    ASSERT_EQ(pidsOf(processes.list()), std::vector<pid_t>{isp->pid()});
    EXPECT_EQ(processes.fullLooks(), 11u);
    EXPECT_EQ(processes.known(), 10u);

    ASSERT_EQ(pidsOf(processes.list()), std::vector<pid_t>{isp->pid()});
    EXPECT_EQ(processes.fullLooks(), 12u);

    const auto newcomer = startSleepers(1);
    ASSERT_EQ(pidsOf(processes.list()), std::vector<pid_t>{isp->pid()});
    EXPECT_EQ(processes.fullLooks(), 14u);
    EXPECT_EQ(processes.known(), 11u);
}

// A known process that turns into a pppd, keeping its pid and its start time: each way is seen
// at the next scan, though the process was no pppd at the last one.
struct Turn {
    const char* label;
    const char* program;  // what the shell is started as: a link to /bin/sh of this name
    const char* then;     // what it does once told to go on; $1 is the link to the pppd program
    const char* link;     // the name of the link $1 to the pppd program
    QByteArray name;      // its kernel name once it has turned
    bool execs;           // whether it runs the pppd program, `call isp`, once it has turned
};
void PrintTo(const Turn& turn, std::ostream* out) {
    *out << turn.label;
}

class Turns : public PppdScan, public ::testing::WithParamInterface<Turn> {};

TEST_P(Turns, AreSeenAtTheNextScan) {
    const Turn& turn = GetParam();
    const QString shell = system.path(QStringLiteral("bin/%1").arg(turn.program));
    const QString pppd = system.path(QStringLiteral("sbin/%1").arg(turn.link));
    ASSERT_TRUE(QDir().mkpath(system.path(QStringLiteral("bin"))));
    ASSERT_TRUE(QDir().mkpath(system.path(QStringLiteral("sbin"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("/bin/sh"), shell));
    ASSERT_TRUE(QFile::link(QStringLiteral(STAND_IN_PPPD), pppd));
    const auto sleepers = startSleepers(3);
    const auto turning = startWaiting(shell, turn.program, QString::fromLatin1(turn.then), pppd);
    ASSERT_EQ(pidsOf(processes.list()), std::vector<pid_t>{});
    // Known now, and glanced at rather than looked at in full.
    const std::size_t looks = processes.fullLooks();
    ASSERT_EQ(pidsOf(processes.list()), std::vector<pid_t>{});
    ASSERT_EQ(processes.fullLooks(), looks);

    const pid_t pid = turning->pid();
    go([&] {
        return realFile(pid, "comm") == turn.name + '\n' &&
               realFile(pid, "cmdline").endsWith(QByteArrayLiteral("call\0isp\0")) == turn.execs;
    });
    showProgramOf(pid);
    EXPECT_EQ(pidsOf(processes.list()), std::vector<pid_t>{pid});
    EXPECT_EQ(processes.fullLooks(), looks + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Processes, Turns,
    ::testing::Values(
        // It runs the pppd program, which renames it after the file it ran.
        Turn{"exec_in_place", "dialer", "exec \"$1\" call isp", "pppd", "pppd", true},
        // Through a link of the name it already has: neither its name nor its start time
        // change, only its memory, which the kernel gives it anew, and its program.
        Turn{"exec_in_place_under_the_same_name", "dialer", "exec \"$1\" call isp", "dialer",
             "dialer", true},
        // It renames itself pppd, as a root process may, and runs on as it was. It waits on the
        // pipe again in a loop: the test may still hold it open for writing when the shell opens
        // it again, and the read that then ends must not end the shell.
        Turn{"renamed", "dialer",
             "printf pppd > /proc/self/comm; while :; do read line < \"$0\"; done", "unused",
             "pppd", false}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// Shows in the folder of one pid the files of another process, as the kernel shows the process
// that has taken over a pid: in a folder made anew, or, as the test may, in the same folder.
void showUnder(const QString& procFolder, pid_t shownPid, pid_t realPid, bool folderAnew) {
    const QString shown = QStringLiteral("%1/%2/").arg(procFolder).arg(shownPid);
    if (folderAnew) {
        ASSERT_TRUE(QDir(shown).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(shown));
    }
    const QString real = QStringLiteral("/proc/%1/").arg(realPid);
    for (const char* name : {"cmdline", "stat", "comm", "status", "exe", "pagemap"}) {
        QFile::remove(shown + QLatin1String(name));
        ASSERT_TRUE(QFile::link(real + QLatin1String(name), shown + QLatin1String(name)));
    }
}

// A pid whose process has ended and been given to a pppd: the descriptors kept on the process
// that had it tell that it has ended, even in the folder it had; a new folder tells it at once.
class ReusedPids : public PppdScan, public ::testing::WithParamInterface<bool> {};

TEST_P(ReusedPids, AreLookedAtInFull) {
    if (::geteuid() != 0) GTEST_SKIP() << "the pppd's real status shows root only to root";
    auto sleepers = startSleepers(2);
    const pid_t reused = sleepers[0]->pid();
    ASSERT_EQ(pidsOf(processes.list()), std::vector<pid_t>{});
    ASSERT_EQ(processes.known(), 2u);

    sleepers[0].reset();  // ended and reaped
    const auto isp = std::make_unique<StandInProcess>(QStringLiteral(STAND_IN_PPPD),
                                                      QStringList{"/usr/sbin/pppd", "call", "isp"});
    showUnder(system.proc(), reused, isp->pid(), GetParam());
    const std::optional<std::vector<PppdProcess>> listed = processes.list();
    EXPECT_EQ(pidsOf(listed), std::vector<pid_t>{reused});
    ASSERT_TRUE(listed && listed->size() == 1);
    EXPECT_EQ(listed->front().arguments,
              (std::vector<std::string>{"/usr/sbin/pppd", "call", "isp"}));
}

INSTANTIATE_TEST_SUITE_P(Folders, ReusedPids, ::testing::Bool(), [](const auto& testInfo) {
    return std::string(testInfo.param ? "folder_anew" : "same_folder");
});

// A process named pppd that becomes root, its folder and its kernel name as they were: it was
// looked at in full at every scan, and is a pppd at the first after the change.
TEST_F(PppdScan, APppdThatBecomesRootIsSeenAtTheNextScan) {
    const auto isp = system.start(QStringLiteral(STAND_IN_PPPD), {"pppd", "call", "isp"}, 1000);
    ASSERT_EQ(pidsOf(processes.list()), std::vector<pid_t>{});
    ASSERT_EQ(pidsOf(processes.list()), std::vector<pid_t>{});

    support::exposeProcess(system.proc(), isp->pid(), 0);  // its status rewritten in place
    EXPECT_EQ(pidsOf(processes.list()), std::vector<pid_t>{isp->pid()});
}

// The processes that have ended are forgotten, and the descriptors kept on them closed.
TEST_F(PppdScan, AProcessThatHasEndedIsForgottenWithItsDescriptors) {
    const int before = descriptorsOpen();
    auto sleepers = startSleepers(8);
    ASSERT_EQ(pidsOf(processes.list()), std::vector<pid_t>{});
    ASSERT_EQ(processes.known(), 8u);
    EXPECT_GE(descriptorsOpen(), before + 8);

    for (auto& sleeper : sleepers) {
        const pid_t pid = sleeper->pid();
        sleeper.reset();
        ASSERT_TRUE(QDir(QStringLiteral("%1/%2").arg(system.proc()).arg(pid)).removeRecursively());
    }
    const auto isp = system.startPppd({"call", "isp"});
    EXPECT_EQ(pidsOf(processes.list()), std::vector<pid_t>{isp->pid()});
    EXPECT_EQ(processes.known(), 0u);
    EXPECT_EQ(descriptorsOpen(), before);
}

// An ended process whose folder is still shown (a stand-in's, as a zombie's) is looked at in
// full again: its descriptors read nothing.
TEST_F(PppdScan, AProcessThatHasEndedButIsStillShownIsLookedAtInFull) {
    auto sleepers = startSleepers(1);
    ASSERT_EQ(pidsOf(processes.list()), std::vector<pid_t>{});
    const std::size_t looks = processes.fullLooks();
    sleepers[0].reset();
    EXPECT_EQ(pidsOf(processes.list()), std::vector<pid_t>{});
    EXPECT_EQ(processes.fullLooks(), looks + 1);
    EXPECT_EQ(processes.known(), 0u);
}

// The descriptors kept take at most half of the allowance: the processes beyond it are looked
// at in full at every scan, and a pppd among them is seen all the same.
TEST_F(PppdScan, BeyondHalfTheDescriptorsAllowedProcessesAreLookedAtInFull) {
    rlimit allowance{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &allowance), 0);
    const auto sleepers = startSleepers(12);
    rlimit lowered = allowance;
    // Room below the half for the glances of about three processes.
    lowered.rlim_cur = std::min<rlim_t>(allowance.rlim_cur, descriptorsOpen() * 2 + 12);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const auto isp = system.startPppd({"call", "isp"});
    const std::vector<pid_t> first = pidsOf(processes.list());
    const std::size_t known = processes.known();
    const std::vector<pid_t> second = pidsOf(processes.list());
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &allowance), 0);

    EXPECT_EQ(first, std::vector<pid_t>{isp->pid()});
    EXPECT_EQ(second, std::vector<pid_t>{isp->pid()});
    EXPECT_GT(known, 0u);
    EXPECT_LT(known, 12u);
}

}  // namespace
