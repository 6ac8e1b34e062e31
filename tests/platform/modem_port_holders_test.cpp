// SPDX-License-Identifier: MIT
// The holders of a modem's port: stand-in programs that hold a pseudo-terminal the test presents
// as the port, seen through the machine's /proc (the test runs in a process namespace of its
// own, which shows its processes alone), and the kernel's file events on the port.

#include "platform/linux/modem_port_holders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/modem_port.h"
#include "support/stand_in_process.h"

namespace {

namespace fs = std::filesystem;
using platform::linux_backend::ModemPortHolders;
using platform::linux_backend::ModemPortPlaces;
using platform::linux_backend::ModemPorts;
using platform::linux_backend::PortHolder;
using testsupport::standInHolder;

constexpr uid_t kNobody = 65534;

class ModemPortHoldersTest : public ::testing::Test {
  protected:
    ModemPortHoldersTest() {
        // No port of the machine's: only the one the test names, under the machine's /dev.
        const fs::path root = folder.path().toStdString();
        for (const char* place : {"class/tty", "udev/data"}) fs::create_directories(root / place);
        ModemPorts ports({root / "class/tty", root / "udev/data", "/dev"});
        ports.setNamedPorts({port.node()});
        holders = std::make_unique<ModemPortHolders>(std::move(ports));
    }

    // The pid and program of each holder listed.
    std::vector<std::pair<pid_t, std::string>> listed() {
        std::vector<std::pair<pid_t, std::string>> found;
        const std::optional<std::vector<PortHolder>> all = holders->list();
        EXPECT_TRUE(all.has_value());
        for (const PortHolder& holder : all.value_or(std::vector<PortHolder>{})) {
            EXPECT_EQ(holder.port, port.name());
            found.emplace_back(holder.pid, holder.program);
        }
        return found;
    }

    static bool isRoot() { return ::geteuid() == 0; }

    QTemporaryDir folder;
    testsupport::ModemPort port;
    std::unique_ptr<ModemPortHolders> holders;
};

TEST_F(ModemPortHoldersTest, AProgramThatHoldsThePortIsListedByItsProgramUntilItEnds) {
    ASSERT_FALSE(port.node().empty());
    EXPECT_TRUE(listed().empty());

    auto minicom =
        port.startHolder(standInHolder("minicom"), {"minicom", "-D", "modem"}, "ATDT0900123456\r");
    ASSERT_TRUE(minicom);
    EXPECT_EQ(listed(), (std::vector<std::pair<pid_t, std::string>>{{minicom->pid(), "minicom"}}));

    ::kill(minicom->pid(), SIGKILL);
    ASSERT_EQ(minicom->endingSignal(5000), SIGKILL);
    EXPECT_TRUE(listed().empty());
}

// A descriptor that cannot write dials nothing: one opened to read, or only as a path, which
// needs no right on the node and, sent to another process, would have that one taken for a
// dialer and ended.
TEST_F(ModemPortHoldersTest, ADescriptorThatCannotWriteHoldsNothing) {
    for (const char* mode : {"os.O_RDONLY", "os.O_PATH"}) {
        SCOPED_TRACE(mode);
        const support::StandInProcess holder(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("python3"), QStringLiteral("-c"),
             QStringLiteral("import os, sys, time; os.open(sys.argv[1], %1 | os.O_NOCTTY); "
                            "time.sleep(60)")
                 .arg(QLatin1String(mode)),
             QString::fromStdString(port.node().string())});
        const auto holds = [&holder, this] {
            for (int fd = 3; fd < 8; ++fd) {
                const fs::path link =
                    "/proc/" + std::to_string(holder.pid()) + "/fd/" + std::to_string(fd);
                std::error_code error;
                if (fs::read_symlink(link, error) == port.node()) return true;
            }
            return false;
        };
        for (int tries = 0; tries < 500 && !holds(); ++tries) QThread::msleep(10);
        ASSERT_TRUE(holds());
        EXPECT_TRUE(listed().empty());
    }
}

// The first listing looks at every process; after that only an open or a close of the port, or
// a holder that has gone, sends it back to them all.
TEST_F(ModemPortHoldersTest, EveryProcessIsLookedAtOnlyAfterThePortsEvents) {
    auto first = port.startHolder(standInHolder("minicom"), {"minicom"}, "AT\r");
    ASSERT_TRUE(first);
    ASSERT_EQ(listed().size(), 1u);
    const std::size_t scans = holders->fullScans();
    for (int i = 0; i < 5; ++i) ASSERT_EQ(listed().size(), 1u);
    EXPECT_EQ(holders->fullScans(), scans) << "listings without an event looked at every process";

    auto second = port.startHolder(standInHolder("minicom"), {"minicom", "second"}, "ATZ\r");
    ASSERT_TRUE(second);
    EXPECT_EQ(listed().size(), 2u);
    EXPECT_EQ(holders->fullScans(), scans + 1);
}

// A holder hands its port to a child and ends: the close that would tell of it never comes, as
// the child keeps the port open, yet the listing finds the child.
TEST_F(ModemPortHoldersTest, APortHandedOnIsFoundWhereItWent) {
    const QString go = folder.filePath(QStringLiteral("go"));
    ASSERT_EQ(::mkfifo(go.toLocal8Bit().constData(), 0600), 0);
    support::StandInProcess shell(QStringLiteral("/bin/sh"),
                                  {QStringLiteral("sh"), QStringLiteral("-c"),
                                   QStringLiteral("exec 3<>\"$0\"; read go <\"$1\"; sleep 30 &"),
                                   QString::fromStdString(port.node().string()), go});
    std::vector<std::pair<pid_t, std::string>> before;
    for (int i = 0; i < 200 && before.empty(); ++i, ::usleep(10000)) before = listed();
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].first, shell.pid());

    QFile fifo(go);
    ASSERT_TRUE(fifo.open(QIODevice::WriteOnly));
    fifo.write("go\n");
    fifo.close();
    ASSERT_TRUE(shell.endingSignal(5000).has_value());

    std::vector<std::pair<pid_t, std::string>> after;
    for (int i = 0; i < 200 && (after.empty() || after[0].first == shell.pid());
         ++i, ::usleep(10000))
        after = listed();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after[0].first, shell.pid());
    // The shell's child, found before or after it became sleep.
    const auto commandOf = [](pid_t pid) {
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QByteArray command;
    for (int i = 0; i < 200 && !(command = commandOf(after[0].first)).startsWith("sleep"); ++i)
        ::usleep(10000);
    EXPECT_TRUE(command.startsWith("sleep")) << command.toStdString();
    ::kill(after[0].first, SIGKILL);
}

// The writes and closes of the nodes in the devices folder (every write to /dev/null) tell
// nothing; a port's node made there does.
TEST(ModemPortHoldersEvents, OnlyAPortsNodeMadeInTheDevicesFolderLooksAgain) {
    QTemporaryDir folder;
    const fs::path root = folder.path().toStdString();
    for (const char* place : {"class/tty", "udev/data", "dev"})
        fs::create_directories(root / place);
    testsupport::ModemPort port;
    ModemPorts ports({root / "class/tty", root / "udev/data", root / "dev"});
    ports.setNamedPorts({port.node()});
    ModemPortHolders holders(std::move(ports));
    ASSERT_TRUE(holders.list());
    const std::size_t scans = holders.fullScans();

    for (int i = 0; i < 3; ++i) {
        std::ofstream(root / "dev/log") << "written";
        ASSERT_TRUE(holders.list());
    }
    EXPECT_EQ(holders.fullScans(), scans);

    fs::create_symlink("/dev/null", root / "dev/ttyACM0");
    ASSERT_TRUE(holders.list());
    EXPECT_EQ(holders.fullScans(), scans + 1);
}

struct Holder {
    const char* program;
    std::optional<uid_t> user;  // root when none
    bool listed;
};

class ModemPortAllowedHolders : public ModemPortHoldersTest,
                                public ::testing::WithParamInterface<Holder> {};

// The modem's own programs and pppd, as root runs them, may hold it; the same files run by
// another user are look-alikes.
TEST_P(ModemPortAllowedHolders, OnlyRootsModemProgramsAndPppdMayHoldIt) {
    if (!isRoot()) GTEST_SKIP() << "the allowed programs run as root";
    const Holder& given = GetParam();
    auto holder =
        port.startHolder(standInHolder(given.program), {given.program}, "AT+CSQ\r", given.user);
    ASSERT_TRUE(holder);

    const auto found = listed();

    if (given.listed) {
        ASSERT_EQ(found.size(), 1u) << given.program;
        EXPECT_EQ(found[0].second, given.program);
    } else {
        EXPECT_TRUE(found.empty()) << given.program;
    }
}

// A program of root's started under a link named pppd has the kernel name pppd, not its program:
// it passes for no pppd, and holds the port as the program it is.
TEST_F(ModemPortHoldersTest, AProgramStartedUnderTheNamePppdIsNoPppd) {
    if (!isRoot()) GTEST_SKIP() << "a pppd runs as root";
    const fs::path link = fs::path(folder.path().toStdString()) / "pppd";
    fs::create_symlink(standInHolder("minicom").toStdString(), link);
    auto holder = port.startHolder(QString::fromStdString(link.string()), {"pppd"}, "ATDT0900\r");
    ASSERT_TRUE(holder);
    EXPECT_EQ(listed(), (std::vector<std::pair<pid_t, std::string>>{{holder->pid(), "minicom"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ModemPortAllowedHolders,
    ::testing::Values(Holder{"ModemManager", std::nullopt, false},
                      Holder{"NetworkManager", std::nullopt, false},
                      Holder{"pppd", std::nullopt, false}, Holder{"minicom", std::nullopt, true},
                      Holder{"ModemManager", kNobody, true},
                      Holder{"NetworkManager", kNobody, true}, Holder{"pppd", kNobody, true}),
    [](const ::testing::TestParamInfo<Holder>& holder) {
        return std::string(holder.param.program) + (holder.param.user ? "OfAnotherUser" : "OfRoot");
    });

// pppd's chat script holds the port as pppd's child: part of the connection pppd makes, which the
// pppd layer judges.
TEST_F(ModemPortHoldersTest, AProcessThatAPppdStartedMayHoldIt) {
    if (!isRoot()) GTEST_SKIP() << "a pppd runs as root";
    ::setenv("STAND_IN_PORT", port.node().c_str(), 1);
    ::setenv("STAND_IN_WRITE", "ATDT*99#\r", 1);
    support::StandInProcess pppd(QStringLiteral(STAND_IN_PPPD),
                                 {QStringLiteral("pppd"), QStringLiteral("spawn"),
                                  standInHolder("minicom"), QStringLiteral("chat")});
    ::unsetenv("STAND_IN_PORT");
    ::unsetenv("STAND_IN_WRITE");
    ASSERT_TRUE(port.received("ATDT*99#\r"));

    EXPECT_TRUE(listed().empty());
}

TEST_F(ModemPortHoldersTest, AHolderStillHoldsUntilItEndsOrIsAnotherProcess) {
    auto minicom = port.startHolder(standInHolder("minicom"), {"minicom"}, "AT\r");
    ASSERT_TRUE(minicom);
    const std::optional<std::vector<PortHolder>> all = holders->list();
    ASSERT_TRUE(all && all->size() == 1u);
    const PortHolder holder = all->front();
    EXPECT_TRUE(holders->stillHolds(holder));

    PortHolder reused = holder;
    ++reused.started;
    EXPECT_FALSE(holders->stillHolds(reused)) << "a pid given to another process";

    ::kill(minicom->pid(), SIGKILL);
    ASSERT_EQ(minicom->endingSignal(5000), SIGKILL);
    EXPECT_FALSE(holders->stillHolds(holder));
}

}  // namespace
