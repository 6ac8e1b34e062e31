// SPDX-License-Identifier: MIT
// The holders of a modem's port listed beside another backend's connections (the doubles'):
// stand-in programs holding a pseudo-terminal that the test names as the modem's port.

#include "platform/linux/modem_tty_remote_access.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "doubles/fake_remote_access.h"
#include "doubles/forwarding_remote_access.h"
#include "platform/modem_port.h"

namespace {

using platform::ActiveConnection;
using platform::RasHandle;
using platform::linux_backend::ModemPortHolders;
using platform::linux_backend::ModemPorts;
using platform::linux_backend::ModemTtyRemoteAccess;
using testsupport::standInHolder;

struct Listing {
    std::uint32_t result = 0;
    std::vector<ActiveConnection> connections;
};

class ModemTtyRemoteAccessTest : public ::testing::Test {
  protected:
    ModemTtyRemoteAccessTest() {
        const std::filesystem::path root = folder.path().toStdString();
        for (const char* place : {"class/tty", "udev/data"})
            std::filesystem::create_directories(root / place);
        ModemPorts ports({root / "class/tty", root / "udev/data", "/dev"});
        ports.setNamedPorts({port.node()});
        tty = std::make_unique<ModemTtyRemoteAccess>(
            std::make_unique<doubles::ForwardingRemoteAccess>(other),
            std::make_unique<ModemPortHolders>(std::move(ports)));
    }

    Listing list() {
        std::vector<platform::RasConnA> records(16);
        records[0].dwSize = sizeof(platform::RasConnA);
        auto size = static_cast<std::uint32_t>(records.size() * sizeof(platform::RasConnA));
        std::uint32_t count = 0;
        Listing listing;
        listing.result = tty->RasEnumConnectionsA(records.data(), &size, &count);
        for (std::uint32_t i = 0; i < count; ++i)
            listing.connections.push_back({records[i].hrasconn, records[i].szEntryName});
        return listing;
    }

    std::string holderName(const char* program) const { return port.name() + " (" + program + ")"; }

    QTemporaryDir folder;
    testsupport::ModemPort port;
    doubles::FakeRemoteAccess other;
    std::unique_ptr<ModemTtyRemoteAccess> tty;
};

TEST_F(ModemTtyRemoteAccessTest, AHolderIsAnUnlistedConnectionAfterTheOtherBackendsOnes) {
    other.connections = {{7, "Casa"}};
    auto minicom = port.startHolder(standInHolder(QStringLiteral("minicom")),
                                    {QStringLiteral("minicom")}, "ATDT0900\r");
    ASSERT_TRUE(minicom);

    const Listing listing = list();

    ASSERT_EQ(listing.result, platform::kRasSuccess);
    ASSERT_EQ(listing.connections.size(), 2u);
    EXPECT_EQ(listing.connections[0].handle, 7u);
    EXPECT_EQ(listing.connections[0].name, "Casa");
    const RasHandle holder = listing.connections[1].handle;
    EXPECT_NE(holder & ModemTtyRemoteAccess::kPortHandle, 0u);
    EXPECT_EQ(listing.connections[1].name, holderName("minicom"));
    EXPECT_EQ(tty->connectionIdentity(holder), platform::kUnlistedIdentity);
    EXPECT_EQ(list().connections.at(1).handle, holder) << "a holder keeps its handle";

    EXPECT_EQ(tty->RasHangUpA(holder), platform::kRasSuccess);
    EXPECT_EQ(minicom->endingSignal(5000), SIGTERM);
    EXPECT_EQ(tty->RasHangUpA(holder), platform::kRasInvalidHandle) << "it has ended";
    EXPECT_EQ(list().connections.size(), 1u);
    EXPECT_TRUE(other.hungUp().empty());
}

// One that does not end when asked is asked again, as the guard asks until it has ended.
TEST_F(ModemTtyRemoteAccessTest, AHolderThatLivesOnIsSignalledAgain) {
    auto holder = port.startHolder(standInHolder(QStringLiteral("minicom")),
                                   {QStringLiteral("minicom")}, "ATD\r", std::nullopt, true);
    ASSERT_TRUE(holder);
    const RasHandle handle = list().connections.at(0).handle;

    EXPECT_EQ(tty->RasHangUpA(handle), platform::kRasSuccess);
    EXPECT_EQ(tty->RasHangUpA(handle), platform::kRasSuccess);
    EXPECT_FALSE(holder->endingSignal(200).has_value());
    EXPECT_EQ(list().connections.at(0).handle, handle);
}

TEST_F(ModemTtyRemoteAccessTest, TheOtherBackendsFailureHidesNoHolder) {
    other.enumConnectionsFailure = platform::kRasServiceUnavailable;
    auto minicom = port.startHolder(standInHolder(QStringLiteral("minicom")),
                                    {QStringLiteral("minicom")}, "AT\r");
    ASSERT_TRUE(minicom);

    const Listing listing = list();

    EXPECT_EQ(listing.result, platform::kRasSuccess);
    ASSERT_EQ(listing.connections.size(), 1u);
    EXPECT_EQ(listing.connections[0].name, holderName("minicom"));
    EXPECT_EQ(tty->blindSpot(), platform::kRasServiceUnavailable);
}

TEST_F(ModemTtyRemoteAccessTest, TheOtherBackendsCallsAreItsOwn) {
    other.entries = {"Casa", "Ufficio"};
    other.connections = {{7, "Casa"}};
    ASSERT_EQ(list().connections.size(), 1u);

    EXPECT_EQ(tty->RasHangUpA(7), platform::kRasSuccess);
    EXPECT_EQ(other.hungUp(), std::vector<RasHandle>{7});
    EXPECT_EQ(tty->RasHangUpA(ModemTtyRemoteAccess::kPortHandle | 1), platform::kRasInvalidHandle);
    EXPECT_EQ(other.hungUp(), std::vector<RasHandle>{7}) << "a holder's handle went to the other";
}

// An open of the port is told at once, and so is the end of a holder asked to end.
TEST_F(ModemTtyRemoteAccessTest, AnOpenOfThePortAndTheEndOfAHolderAreTold) {
    int told = 0;
    tty->RasConnectionNotification([&told] { ++told; });
    EXPECT_TRUE(list().connections.empty());

    auto minicom = port.startHolder(standInHolder(QStringLiteral("minicom")),
                                    {QStringLiteral("minicom")}, "AT\r");
    ASSERT_TRUE(minicom);
    ASSERT_TRUE(QTest::qWaitFor([&told] { return told > 0; }, 5000)) << "the open was not told";
    const RasHandle handle = list().connections.at(0).handle;

    told = 0;
    ASSERT_EQ(tty->RasHangUpA(handle), platform::kRasSuccess);
    ASSERT_EQ(minicom->endingSignal(5000), SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&told] { return told > 0; }, 5000)) << "the end was not told";
    EXPECT_TRUE(list().connections.empty());
}

// Drops CAP_KILL from this process, which keeps root's user id and its other powers: it still
// sees every process's descriptors, but may signal only its own user's processes, as an ordinary
// user's window may.
bool dropKill() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    std::array<__user_cap_data_struct, 2> data{};
    if (::syscall(SYS_capget, &header, data.data()) != 0) return false;
    data[0].effective &= ~(1U << CAP_KILL);
    data[0].permitted &= ~(1U << CAP_KILL);
    return ::syscall(SYS_capset, &header, data.data()) == 0;
}

// Another user's holder refuses the signal: the guard is told access denied, and says so.
TEST_F(ModemTtyRemoteAccessTest, AHolderThatRefusesTheSignalIsAccessDenied) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's holder is started by root";
    auto holder = port.startHolder(standInHolder(QStringLiteral("minicom")),
                                   {QStringLiteral("minicom")}, "ATD\r", 65534);
    ASSERT_TRUE(holder);
    const RasHandle handle = list().connections.at(0).handle;

    const pid_t child = ::fork();
    if (child == 0) {
        if (!dropKill()) ::_exit(100);
        ::_exit(static_cast<int>(tty->RasHangUpA(handle)));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(platform::kRasAccessDenied));
    EXPECT_FALSE(holder->endingSignal(200).has_value());
}

}  // namespace
