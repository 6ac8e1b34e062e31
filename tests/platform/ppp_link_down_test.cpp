// SPDX-License-Identifier: MIT
// Setting down a link that no pppd accounts for, for real, in a network namespace of this test's
// own: the links it makes and sets down there are seen by nothing else on the machine and vanish
// with the test. The kernel here makes no PPP links, so the backend is shown a link the test
// makes under the name ppp9 and of type PPP, with the link's own flags and interface number as
// the kernel shows them in a network class folder of the namespace's own.

#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "doubles/watch_harness.h"
#include "platform/linux/link_switch.h"
#include "platform/linux/ppp_remote_access.h"
#include "platform/ppp_stand_in_system.h"

namespace {

bool isolatedNetwork = false;
QString namespaceSysfs;  // the sysfs of this test's network namespace

using platform::linux_backend::PppRemoteAccess;
using Names = std::vector<std::string>;

bool ip(const QStringList& arguments) {
    QProcess ip;
    ip.start(QStringLiteral("ip"), arguments);
    return ip.waitForFinished(10000) && ip.exitStatus() == QProcess::NormalExit &&
           ip.exitCode() == 0;
}

QByteArray linkFile(const QString& link, const QString& file) {
    QFile attribute(namespaceSysfs + QStringLiteral("/class/net/") + link + '/' + file);
    return attribute.open(QIODevice::ReadOnly) ? attribute.readAll().trimmed() : QByteArray();
}

std::vector<std::string> listedNames(platform::RemoteAccess& ras) {
    std::vector<platform::RasConnA> records(16);
    records[0].dwSize = sizeof(platform::RasConnA);
    std::uint32_t size = sizeof(platform::RasConnA) * 16;
    std::uint32_t count = 0;
    if (ras.RasEnumConnectionsA(records.data(), &size, &count) != platform::kRasSuccess)
        return {"(failed)"};
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < count; ++i) names.push_back(records[i].szEntryName);
    return names;
}

// A link of the namespace, up, that the backend is shown as ppp9 of type PPP.
class RealLink : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!isolatedNetwork) GTEST_SKIP() << "needs root for a network namespace of its own";
        ASSERT_TRUE(ip({"link", "add", kLink, "type", "veth", "peer", "name", kPeer}));
        ASSERT_TRUE(ip({"link", "set", kLink, "up"}));
        ASSERT_TRUE(isUp());
        const QString shown = system.netClass() + QStringLiteral("/ppp9");
        QDir().mkpath(shown);
        QFile type(shown + QStringLiteral("/type"));
        ASSERT_TRUE(type.open(QIODevice::WriteOnly));
        type.write("512\n");
        type.close();
        const QString real = namespaceSysfs + QStringLiteral("/class/net/") + kLink;
        for (const QString& file : {QStringLiteral("flags"), QStringLiteral("ifindex")})
            ASSERT_TRUE(QFile::link(real + '/' + file, shown + '/' + file));
        index = linkFile(kLink, QStringLiteral("ifindex")).toInt();
        ASSERT_GT(index, 0);
    }
    void TearDown() override {
        if (isolatedNetwork) ip({"link", "del", kLink});
    }

    static bool isUp() {
        return (linkFile(kLink, QStringLiteral("flags")).toUInt(nullptr, 16) & IFF_UP) != 0;
    }
    platform::RasHandle handle() const {
        return PppRemoteAccess::kLinkHandle | static_cast<platform::RasHandle>(index);
    }

    inline static const QString kLink = QStringLiteral("dstest0");
    inline static const QString kPeer = QStringLiteral("dstest1");
    PppStandInSystem system;
    PppRemoteAccess ras{system.places()};
    int index = 0;
};

TEST_F(RealLink, HangingUpSetsTheLinkDownAndItIsNoLongerListed) {
    ASSERT_EQ(listedNames(ras), Names{"ppp9"});
    EXPECT_EQ(ras.RasHangUpA(handle()), platform::kRasSuccess);
    EXPECT_FALSE(isUp());
    EXPECT_TRUE(listedNames(ras).empty());
}

// The guard ends such a link at once, and its hang-up is done as soon as it looks again.
TEST_F(RealLink, TheGuardEndsIt) {
    system.addPeer(QStringLiteral("isp"));
    doubles::WatchHarness harness;
    harness.remoteAccess = &ras;
    harness.load().tmrConn_Timer();

    EXPECT_EQ(harness.status, QStringLiteral("CONNESSIONE INTERROTTA!"));
    ASSERT_EQ(harness.hangUps.size(), 1u);
    EXPECT_EQ(harness.hangUps[0].unauthorized, Names{"ppp9"});
    EXPECT_EQ(harness.hangUps[0].hungUp, Names{"ppp9"});
    EXPECT_FALSE(isUp());
}

// Only a process with CAP_NET_ADMIN may set links down: an ordinary user is refused, and sees the
// link he cannot end as a blind spot.
TEST_F(RealLink, AnOrdinaryUserIsRefused) {
    const int result = system.runAsOrdinaryUser([this] {
        if (listedNames(ras) != Names{"ppp9"}) return 100;
        if (ras.blindSpot() != platform::kRasUnaccountedLink) return 101;
        return static_cast<int>(ras.RasHangUpA(handle()));
    });
    EXPECT_EQ(result, static_cast<int>(platform::kRasAccessDenied));
    EXPECT_TRUE(isUp());
}

TEST_F(RealLink, ALinkThatIsGoneIsNoLongerThere) {
    ASSERT_TRUE(ip({"link", "del", kLink}));
    EXPECT_EQ(platform::linux_backend::LinkSwitch::setDown(index), platform::kRasInvalidHandle);
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread starts, so that the whole process, and the `ip` it runs, are in them. The
    // mounts made here stay in the test's own mount namespace.
    isolatedNetwork = ::geteuid() == 0 && ::unshare(CLONE_NEWNET | CLONE_NEWNS) == 0 &&
                      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    QCoreApplication app(argc, argv);
    QTemporaryDir sysfs;
    namespaceSysfs = sysfs.path();
    isolatedNetwork =
        isolatedNetwork && ::mount("sysfs", QFile::encodeName(namespaceSysfs).constData(), "sysfs",
                                   MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) == 0;
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (isolatedNetwork) ::umount2(QFile::encodeName(namespaceSysfs).constData(), MNT_DETACH);
    return result;
}
