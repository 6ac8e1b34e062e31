#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <vector>

#include "platform/linux/ppp_remote_access.h"
#include "support/stand_in_process.h"

namespace {

using platform::linux_backend::PppRemoteAccess;
using support::StandInProcess;

struct Listed {
    std::vector<std::string> names;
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

Listed connections(PppRemoteAccess& ras) {
    std::vector<platform::RasConnA> records(256);
    records[0].dwSize = 412;
    std::uint32_t size = 412 * 256;
    std::uint32_t count = 0;
    EXPECT_EQ(ras.RasEnumConnectionsA(records.data(), &size, &count), 0u);
    Listed listed;
    for (std::uint32_t i = 0; i < count; ++i) {
        listed.names.push_back(records[i].szEntryName);
        listed.handles.push_back(records[i].hrasconn);
    }
    return listed;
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

    // A pppd stand-in started as `pppd call <peer>` and visible in the private /proc.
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
    EXPECT_EQ(entries(ras).names, (std::vector<std::string>{"Casa \xC3\xA8", "isp", "office"}));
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
    const auto sleeper =
        std::make_unique<StandInProcess>(QStringLiteral("/bin/sleep"), QStringList{"sleep", "30"});
    support::exposeProcess(proc(), sleeper->pid());

    const Listed listed = connections(ras);
    // Newest first; a pppd without `call` is named by its command line.
    EXPECT_EQ(listed.names,
              (std::vector<std::string>{"/usr/sbin/pppd /dev/ttyS1 38400", "office", "isp"}));
    EXPECT_EQ(listed.handles,
              (std::vector<platform::RasHandle>{static_cast<platform::RasHandle>(bare->pid()),
                                                static_cast<platform::RasHandle>(office->pid()),
                                                static_cast<platform::RasHandle>(isp->pid())}));
}

TEST_F(Pppd, AListIsGivenAgainOnlyWithinItsReuseWindow) {
    PppRemoteAccess reusing(peers().toStdString(), proc().toStdString(), std::chrono::hours(1));
    PppRemoteAccess fresh(peers().toStdString(), proc().toStdString(),
                          std::chrono::milliseconds(0));
    const auto isp = startPppd({"call", "isp"});
    EXPECT_EQ(connections(reusing).names, std::vector<std::string>{"isp"});
    EXPECT_EQ(connections(fresh).names, std::vector<std::string>{"isp"});

    const auto office = startPppd({"call", "office"});
    EXPECT_EQ(connections(reusing).names, std::vector<std::string>{"isp"});
    EXPECT_EQ(connections(fresh).names, (std::vector<std::string>{"office", "isp"}));
    // Hanging up never relies on a list: the pppd is looked at afresh.
    EXPECT_EQ(reusing.RasHangUpA(static_cast<platform::RasHandle>(office->pid())), 0u);
    EXPECT_EQ(office->endingSignal(5000), SIGTERM);
}

TEST_F(Pppd, HangingUpSendsSigtermToThatPppd) {
    const auto isp = startPppd({"call", "isp"});
    const auto office = startPppd({"call", "office"});
    EXPECT_EQ(ras.RasHangUpA(static_cast<platform::RasHandle>(isp->pid())), 0u);
    EXPECT_EQ(isp->endingSignal(5000), SIGTERM);
    EXPECT_EQ(office->endingSignal(0), std::nullopt);
}

TEST_F(Pppd, APidThatNoLongerBelongsToAPppdIsNeverSignalled) {
    // The pid now belongs to another program, as after the pppd ended and the pid was reused.
    const auto other =
        std::make_unique<StandInProcess>(QStringLiteral("/bin/sleep"), QStringList{"sleep", "30"});
    support::exposeProcess(proc(), other->pid());
    EXPECT_NE(ras.RasHangUpA(static_cast<platform::RasHandle>(other->pid())), 0u);
    EXPECT_EQ(other->endingSignal(200), std::nullopt);
}

TEST_F(Pppd, APppdThatAlreadyEndedIsReportedNotSignalled) {
    const auto isp = startPppd({"call", "isp"});
    const auto handle = static_cast<platform::RasHandle>(isp->pid());
    ::kill(isp->pid(), SIGKILL);
    ASSERT_EQ(isp->endingSignal(5000), SIGKILL);
    EXPECT_NE(ras.RasHangUpA(handle), 0u);
    EXPECT_NE(ras.RasHangUpA(0), 0u);
    EXPECT_NE(ras.RasHangUpA(0xFFFFFFFF), 0u);
}

}  // namespace
