// SPDX-License-Identifier: MIT
// The guard on the NetworkManager backend, against the mock service on a private bus.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QTest>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "doubles/watch_harness.h"
#include "platform/linux/nm_remote_access.h"
#include "platform/network_manager_test.h"

namespace {

const QString kNoConnection = QStringLiteral("Nessuna connessione attiva");
const QString kInterrupted = QStringLiteral("CONNESSIONE INTERROTTA!");
const QString kNotInterrupted = QStringLiteral("CONNESSIONE NON INTERROTTA!");
const QString kBlind = QStringLiteral("CONNESSIONI NON VERIFICABILI!");

QString activeLabel(const std::string& name) {
    return QStringLiteral("Connessione attiva: ") + QString::fromStdString(name);
}

// Runs events until the condition holds, for at most five seconds; no tick of the guard.
bool eventsUntil(const std::function<bool()>& condition) {
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < 5000) QTest::qWait(5);
    return condition();
}

class NmGuardTest : public NetworkManagerTest {
  protected:
    void SetUp() override {
        NetworkManagerTest::SetUp();
        if (HasFatalFailure()) return;
        nm_->addEthernetDevice();
        ras_.emplace(QDBusConnection::systemBus());
        harness.remoteAccess = &*ras_;
    }

    // Takes the snapshot, as the program does at start.
    guard::Watch& load() { return harness.load(); }

    void tick() {
        settle();
        harness.watch->tmrConn_Timer();
    }

    std::optional<platform::linux_backend::NmRemoteAccess> ras_;
    doubles::WatchHarness harness;
};

TEST_F(NmGuardTest, SnapshotListsTheRemoteAccessProfilesInOrder) {
    nm_->addProfile(QStringLiteral("Zeta"));
    nm_->addProfile(QStringLiteral("Casa Wi-Fi"), QStringLiteral("802-11-wireless"));
    nm_->addProfile(QStringLiteral("Alpha"), QStringLiteral("vpn"));
    nm_->addProfile(QStringLiteral("Cavo"), QStringLiteral("802-3-ethernet"));
    nm_->addProfile(QStringLiteral("Casa\nUfficio"), QStringLiteral("pppoe"));
    nm_->addProfile(QStringLiteral("docker0"), QStringLiteral("bridge"));

    load();

    EXPECT_EQ(doubles::fileBytes(harness.appFile()),
              QByteArray("Zeta\r\nAlpha\r\nCasa\xEF\xBF\xBDUfficio\r\n"));
    EXPECT_EQ(harness.listed,
              (QStringList{"Zeta", "Alpha", QString::fromUtf8("Casa\xEF\xBF\xBDUfficio")}));
    EXPECT_TRUE(harness.notSaved.isEmpty());
}

TEST_F(NmGuardTest, ConnectionThroughAProfileAddedLaterIsDeactivated) {
    nm_->addProfile(QStringLiteral("Home"));
    guard::Watch& watch = load();
    const QString intruder = nm_->activate(nm_->addProfile(QStringLiteral("Intruder")));

    tick();
    EXPECT_EQ(nm_->deactivateCalls(), QStringList{intruder});
    EXPECT_EQ(harness.status, kInterrupted);

    tick();
    EXPECT_TRUE(nm_->activeConnections().isEmpty());
    EXPECT_EQ(harness.status, kNoConnection);
    EXPECT_EQ(nm_->deactivateCalls(), QStringList{intruder});
    static_cast<void>(watch);
}

// Names that the mapping changes must still match their own line of the file, and so must one
// that fills a record.
TEST_F(NmGuardTest, AuthorizedConnectionIsLeftAlone) {
    const std::string recordFull(256, 'x');
    const struct {
        const char* id;
        std::string shown;
    } cases[] = {
        {"Home", "Home"},
        {"Casa\nUfficio", "Casa\xEF\xBF\xBDUfficio"},
        {"Z\xC3\xBCrich \xE2\x98\x8E", "Z\xC3\xBCrich \xE2\x98\x8E"},
        {recordFull.c_str(), recordFull},
    };
    std::vector<QString> profiles;
    for (const auto& c : cases) profiles.push_back(nm_->addProfile(QString::fromUtf8(c.id)));
    load();

    for (std::size_t i = 0; i < profiles.size(); ++i) {
        SCOPED_TRACE(cases[i].shown);
        const QString active = nm_->activate(profiles[i]);
        tick();
        tick();
        EXPECT_EQ(harness.status, activeLabel(cases[i].shown));
        EXPECT_TRUE(nm_->deactivateCalls().isEmpty());
        nm_->deactivate(active);
        tick();
        EXPECT_EQ(harness.status, kNoConnection);
    }
}

// The user's own Wi-Fi, a cable and a container bridge are no Remote Access: never shown, judged
// or hung up, even when a rogue connection brings every Remote Access connection down.
TEST_F(NmGuardTest, OtherConnectionsAreNeverJudgedOrHungUp) {
    const QString home = nm_->addProfile(QStringLiteral("Home"));
    load();
    const QString wifi = nm_->activate(
        nm_->addProfile(QStringLiteral("Rete del vicino"), QStringLiteral("802-11-wireless")));
    const QString bridge =
        nm_->activate(nm_->addProfile(QStringLiteral("docker0"), QStringLiteral("bridge")));
    tick();
    EXPECT_EQ(harness.status, kNoConnection);
    EXPECT_TRUE(nm_->deactivateCalls().isEmpty());

    const QString homeActive = nm_->activate(home);
    const QString vpn =
        nm_->activate(nm_->addProfile(QStringLiteral("Tunnel"), QStringLiteral("vpn")));
    tick();
    EXPECT_EQ(harness.status, kInterrupted);
    EXPECT_EQ(nm_->deactivateCalls(), (QStringList{homeActive, vpn}));
    EXPECT_TRUE(nm_->activeConnections().contains(wifi));
    EXPECT_TRUE(nm_->activeConnections().contains(bridge));
}

// The service hands a freed path to the next connection at once: the name judged is the new
// connection's, never the one the path had before.
TEST_F(NmGuardTest, AReusedPathIsJudgedByItsNewConnection) {
    const QString home = nm_->addProfile(QStringLiteral("Home"));
    load();
    const QString homeActive = nm_->activate(home);
    tick();
    ASSERT_EQ(harness.status, activeLabel("Home"));

    nm_->deactivate(homeActive);
    const QString intruder = nm_->activate(nm_->addProfile(QStringLiteral("Intruder")));
    ASSERT_EQ(intruder, homeActive);
    tick();
    EXPECT_EQ(nm_->deactivateCalls(), QStringList{intruder});
    EXPECT_EQ(harness.status, kInterrupted);
}

// A deactivation the service refuses (polkit) is shown as not done and asked again.
TEST_F(NmGuardTest, ARefusedDeactivationIsNotReportedAsDone) {
    nm_->addProfile(QStringLiteral("Home"));
    load();
    const QString intruder = nm_->activate(nm_->addProfile(QStringLiteral("Intruder")));
    nm_->refuseDeactivation();

    tick();
    EXPECT_EQ(harness.status, kNotInterrupted);
    ASSERT_EQ(harness.hangUps.size(), 1u);
    ASSERT_EQ(harness.hangUps[0].failed.size(), 1u);
    EXPECT_EQ(harness.hangUps[0].failed[0].result, platform::kRasAccessDenied);
    tick();
    EXPECT_EQ(nm_->deactivateCalls(), (QStringList{intruder, intruder}));
    EXPECT_EQ(harness.status, kNotInterrupted);
}

// A connection whose name cannot be read is still a connection, and an unauthorized one.
TEST_F(NmGuardTest, AConnectionWhoseNameCannotBeReadIsHungUp) {
    const QString home = nm_->addProfile(QStringLiteral("Home"));
    load();
    const QString homeActive = nm_->activate(home);
    tick();
    ASSERT_EQ(harness.status, activeLabel("Home"));

    nm_->setActiveProperty(homeActive, QStringLiteral("Id"), QVariant::fromValue(qint32{7}));
    tick();
    EXPECT_EQ(nm_->deactivateCalls(), QStringList{homeActive});
    EXPECT_EQ(harness.status, kInterrupted);
}

// Reported by the service, a new connection is judged at once, with no tick, and its end is seen
// as soon as the service reports it: the hang-up is then told done.
TEST_F(NmGuardTest, ANewConnectionIsDeactivatedAndSeenGoneWithoutWaitingForATick) {
    nm_->addProfile(QStringLiteral("Home"));
    guard::Watch& watch = load();
    watch.checkNewConnections();
    const QString intruder = nm_->activate(nm_->addProfile(QStringLiteral("Intruder")));

    EXPECT_TRUE(eventsUntil([this] { return !nm_->deactivateCalls().isEmpty(); }));
    EXPECT_EQ(nm_->deactivateCalls(), QStringList{intruder});
    EXPECT_TRUE(eventsUntil([this] { return !harness.hangUps.empty(); }));
    ASSERT_EQ(harness.hangUps.size(), 1u);
    EXPECT_EQ(harness.hangUps[0].hungUp, std::vector<std::string>{"Intruder"});
    EXPECT_EQ(harness.status, kNoConnection);
}

// A connection renamed while it is up is judged by its new name at once.
TEST_F(NmGuardTest, ARenamedConnectionIsJudgedByItsNewName) {
    const QString homeActive = nm_->activate(nm_->addProfile(QStringLiteral("Home")));
    guard::Watch& watch = load();
    watch.checkNewConnections();
    tick();
    ASSERT_EQ(harness.status, activeLabel("Home"));

    nm_->setActiveProperty(homeActive, QStringLiteral("Id"), QStringLiteral("Altro"));
    settle();
    EXPECT_EQ(nm_->deactivateCalls(), QStringList{homeActive});
    EXPECT_EQ(harness.status, kInterrupted);
}

// The service comes back with the profiles it keeps on disk: the same UUIDs.
TEST_F(NmGuardTest, VanishedServiceBlindsTheGuardUntilItsReturnIsWatchedAgain) {
    const QString homeUuid = QStringLiteral("6b1a3c52-0f4e-4d7a-8c3b-5e2d9f1a7c04");
    nm_->activate(nm_->addProfile(QStringLiteral("Home"), QStringLiteral("gsm"), homeUuid));
    load();
    tick();
    ASSERT_EQ(harness.status, activeLabel("Home"));
    stopService();

    tick();
    EXPECT_EQ(harness.status, kBlind);

    startService();
    nm_->addEthernetDevice();
    const QString home = nm_->addProfile(QStringLiteral("Home"), QStringLiteral("gsm"), homeUuid);
    const QString intruder = nm_->activate(nm_->addProfile(QStringLiteral("Intruder")));
    tick();
    EXPECT_EQ(nm_->deactivateCalls(), QStringList{intruder});
    EXPECT_EQ(harness.status, kInterrupted);
    tick();
    EXPECT_EQ(harness.status, kNoConnection);

    nm_->activate(home);
    tick();
    EXPECT_EQ(harness.status, activeLabel("Home"));
    EXPECT_EQ(nm_->deactivateCalls(), QStringList{intruder});
}

// A profile made after the snapshot under an authorized name is another profile: its connection
// is hung up, while the authorized profile's connection is still left alone.
TEST_F(NmGuardTest, AProfileMadeAfterTheSnapshotUnderAnAuthorizedNameIsRefused) {
    const QString casa = nm_->addProfile(QStringLiteral("Casa"));
    load();
    const QString lookAlike = nm_->activate(nm_->addProfile(QStringLiteral("Casa")));

    tick();
    EXPECT_EQ(nm_->deactivateCalls(), QStringList{lookAlike});
    EXPECT_EQ(harness.status, kInterrupted);
    tick();
    EXPECT_EQ(harness.status, kNoConnection);
    ASSERT_EQ(harness.hangUps.size(), 1u);
    EXPECT_EQ(harness.hangUps[0].unauthorized, std::vector<std::string>{"Casa"});

    nm_->activate(casa);
    tick();
    tick();
    EXPECT_EQ(harness.status, activeLabel("Casa"));
    EXPECT_EQ(nm_->deactivateCalls(), QStringList{lookAlike});
}

// Names longer than a record are cut to its 256 bytes in Dialsentry.dat, where two such names
// would be one line: neither connection is authorized, the one of the snapshot's profile
// included.
TEST_F(NmGuardTest, ANameLongerThanARecordIsNeverAuthorized) {
    const std::string shared(256, 'c');
    const QString authorized =
        nm_->addProfile(QString::fromStdString(shared + std::string(44, 'a')));
    load();
    ASSERT_EQ(doubles::fileBytes(harness.appFile()), QByteArray::fromStdString(shared + "\r\n"));
    const QString rogue = nm_->addProfile(QString::fromStdString(shared + std::string(44, 'r')));

    for (const QString& profile : {rogue, authorized}) {
        SCOPED_TRACE(profile.toStdString());
        nm_->clearCalls();
        const QString active = nm_->activate(profile);
        tick();
        EXPECT_EQ(nm_->deactivateCalls(), QStringList{active});
        EXPECT_EQ(harness.status, kInterrupted);
        tick();
        EXPECT_EQ(harness.status, kNoConnection);
    }
}

// A service that cannot tell in time what a connection is: the guard still has it deactivated,
// says it cannot see while reads of the service are paused, its report of the hang-up included,
// and sees again once the service answers.
TEST_F(NmGuardTest, ASlowServiceStillGetsTheHangUpAndTheGuardSaysItIsBlind) {
    using std::chrono::milliseconds;
    constexpr milliseconds kPause{1500};
    ras_.emplace(QDBusConnection::systemBus(),
                 platform::linux_backend::NmRemoteAccess::Timing{.callTimeout = milliseconds(200),
                                                                 .hungServicePause = kPause});
    const QString home = nm_->addProfile(QStringLiteral("Home"));
    load();
    const QString intruder = nm_->activate(nm_->addProfile(QStringLiteral("Intruder")));
    nm_->delayReads(intruder, milliseconds(600));

    tick();
    EXPECT_EQ(nm_->deactivateCalls(), QStringList{intruder});
    EXPECT_EQ(harness.status, kBlind);
    EXPECT_TRUE(harness.hangUps.empty());
    tick();
    EXPECT_EQ(harness.status, kBlind);
    ASSERT_EQ(harness.hangUps.size(), 1u);
    EXPECT_EQ(harness.hangUps[0].hungUp.size(), 1u);

    QTest::qWait(static_cast<int>(kPause.count()));
    tick();
    EXPECT_EQ(harness.status, kNoConnection);
    nm_->activate(home);
    tick();
    EXPECT_EQ(harness.status, activeLabel("Home"));
    EXPECT_EQ(nm_->deactivateCalls(), QStringList{intruder});
}
}  // namespace
