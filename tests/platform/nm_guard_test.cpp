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
#include "platform/nm_dial_profiles.h"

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

namespace {

using nm_profiles::setting;
using Settings = NetworkManagerMock::Settings;

const QString kCasaUuid = QStringLiteral("0d6c2f8a-94e1-4b3a-9a57-3c1e8b2f6d10");

// A change made to an authorized profile after the snapshot, the profile keeping its id and UUID.
struct ProfileChange {
    const char* label;
    const char* type;
    Settings change;
    bool refused;  // it changes what the profile dials
};

void PrintTo(const ProfileChange& change, std::ostream* out) {
    *out << change.label;
}

QVariant peers(const nm_profiles::Peers& list) {
    return nm_profiles::variant(list);
}

const QString kGsm = QStringLiteral("gsm");
const QString kWireguard = QStringLiteral("wireguard");
const QString kVpn = QStringLiteral("vpn");
const QString kConnectionSection = QStringLiteral("connection");
const QString kPeers = QStringLiteral("peers");
const QString kPeerKey = QStringLiteral("cGVlcg==");
const QString kPeerEndpoint = QStringLiteral("wg.example.com:51820");

const ProfileChange kProfileChanges[] = {
    // What decides the far end, type by type.
    {"gsm_number", "gsm", setting(kGsm, "number", QStringLiteral("0900666666")), true},
    {"gsm_apn", "gsm", setting(kGsm, "apn", QStringLiteral("premium.example")), true},
    {"gsm_username", "gsm", setting(kGsm, "username", QStringLiteral("altro")), true},
    {"gsm_network_id", "gsm", setting(kGsm, "network-id", QStringLiteral("22299")), true},
    {"gsm_sim_id", "gsm", setting(kGsm, "sim-id", QStringLiteral("8939100000000000002")), true},
    {"gsm_device_id", "gsm", setting(kGsm, "device-id", QStringLiteral("modem-2")), true},
    {"gsm_auto_config", "gsm", setting(kGsm, "auto-config", true), true},
    {"gsm_number_of_another_type", "gsm", setting(kGsm, "number", QVariant::fromValue(qint32{99})),
     true},
    {"interface_name", "gsm",
     setting(kConnectionSection, "interface-name", QStringLiteral("ttyUSB3")), true},
    {"cdma_number", "cdma", setting("cdma", "number", QStringLiteral("0900666666")), true},
    {"cdma_username", "cdma", setting("cdma", "username", QStringLiteral("altro")), true},
    {"pppoe_service", "pppoe", setting("pppoe", "service", QStringLiteral("premium")), true},
    {"pppoe_parent", "pppoe", setting("pppoe", "parent", QStringLiteral("eth1")), true},
    {"adsl_protocol", "adsl", setting("adsl", "protocol", QStringLiteral("pppoe")), true},
    {"adsl_vpi", "adsl", setting("adsl", "vpi", QVariant::fromValue(quint32{0})), true},
    {"adsl_vci", "adsl", setting("adsl", "vci", QVariant::fromValue(quint32{38})), true},
    {"bluetooth_bdaddr", "bluetooth",
     setting("bluetooth", "bdaddr", QByteArray::fromHex("0011223344BB")), true},
    {"bluetooth_type", "bluetooth", setting("bluetooth", "type", QStringLiteral("panu")), true},
    {"bluetooth_dun_number", "bluetooth", setting(kGsm, "number", QStringLiteral("0900666666")),
     true},
    {"vpn_service_type", "vpn",
     setting(kVpn, "service-type", QStringLiteral("org.freedesktop.NetworkManager.pptp")), true},
    {"vpn_data_remote", "vpn",
     setting(kVpn, "data", nm_profiles::variant(nm_profiles::openvpnData("evil.example.net"))),
     true},
    {"vpn_data_added", "vpn", setting(kVpn, "data", nm_profiles::variant([] {
                                          auto data = nm_profiles::openvpnData("vpn.example.com");
                                          data[QStringLiteral("proxy-server")] =
                                              QStringLiteral("proxy.example.net");
                                          return data;
                                      }())),
     true},
    {"wireguard_public_key", "wireguard",
     setting(kWireguard, kPeers, peers({nm_profiles::peer("b3RoZXI=", kPeerEndpoint)})), true},
    {"wireguard_endpoint", "wireguard",
     setting(kWireguard, kPeers, peers({nm_profiles::peer(kPeerKey, "evil.example.net:51820")})),
     true},
    {"wireguard_peer_added", "wireguard",
     setting(kWireguard, kPeers,
             peers({nm_profiles::peer(kPeerKey, kPeerEndpoint),
                    nm_profiles::peer("b3RoZXI=", "evil.example.net:51820")})),
     true},
    // What decides nothing about it: the service's own, the user's, and the secrets.
    {"timestamp", "gsm",
     setting(kConnectionSection, "timestamp", QVariant::fromValue(quint64{1767312000})), false},
    {"autoconnect_priority", "gsm",
     setting(kConnectionSection, "autoconnect-priority", QVariant::fromValue(qint32{5})), false},
    {"ipv4_method", "gsm", setting("ipv4", "method", QStringLiteral("manual")), false},
    {"gsm_mtu", "gsm", setting(kGsm, "mtu", QVariant::fromValue(quint32{1400})), false},
    {"gsm_password", "gsm", setting(kGsm, "password", QStringLiteral("nuova")), false},
    {"gsm_identical_number", "gsm", setting(kGsm, "number", QStringLiteral("*99#")), false},
    {"pppoe_password", "pppoe", setting("pppoe", "password", QStringLiteral("nuova")), false},
    {"vpn_user_name", "vpn", setting(kVpn, "user-name", QStringLiteral("altro")), false},
    {"vpn_secrets", "vpn",
     setting(kVpn, "secrets", nm_profiles::variant(nm_profiles::StringMap{{"password", "nuova"}})),
     false},
    {"wireguard_private_key", "wireguard",
     setting(kWireguard, "private-key", QStringLiteral("bnVvdmE=")), false},
    {"wireguard_peer_preshared_key_and_allowed_ips", "wireguard",
     setting(kWireguard, kPeers, peers({[] {
                 QVariantMap changed = nm_profiles::peer(kPeerKey, kPeerEndpoint);
                 changed[QStringLiteral("preshared-key")] = QStringLiteral("bnVvdm8=");
                 changed[QStringLiteral("allowed-ips")] = QStringList{"10.0.0.0/8"};
                 return changed;
             }()})),
     false},
};

class NmGuardProfileChangeTest : public NmGuardTest,
                                 public ::testing::WithParamInterface<ProfileChange> {};

// The profile is changed after the snapshot and then dialed.
TEST_P(NmGuardProfileChangeTest, AChangeOfWhatTheProfileDialsIsRefused) {
    const ProfileChange& c = GetParam();
    const QString casa =
        nm_->addProfile(nm_profiles::profile(QString::fromLatin1(c.type), "Casa", kCasaUuid));
    load();
    nm_->updateProfile(casa, c.change);
    const QString active = nm_->activate(casa);

    tick();
    tick();
    if (c.refused) {
        EXPECT_EQ(nm_->deactivateCalls(), QStringList{active});
        ASSERT_EQ(harness.hangUps.size(), 1u);
        EXPECT_EQ(harness.hangUps[0].unauthorized, std::vector<std::string>{"Casa"});
        EXPECT_EQ(harness.status, kNoConnection);
    } else {
        EXPECT_TRUE(nm_->deactivateCalls().isEmpty());
        EXPECT_TRUE(harness.hangUps.empty());
        EXPECT_EQ(harness.status, activeLabel("Casa"));
    }
    EXPECT_EQ(nm_->profileCalls(casa, QStringLiteral("GetSecrets")), 0);
}

// The same change made while the profile's connection is up: judged when the service tells of it,
// with no tick.
TEST_P(NmGuardProfileChangeTest, AChangeWhileConnectedIsJudgedAtOnce) {
    const ProfileChange& c = GetParam();
    const QString casa =
        nm_->addProfile(nm_profiles::profile(QString::fromLatin1(c.type), "Casa", kCasaUuid));
    const QString active = nm_->activate(casa);
    guard::Watch& watch = load();
    watch.checkNewConnections();
    tick();
    ASSERT_EQ(harness.status, activeLabel("Casa"));

    nm_->updateProfile(casa, c.change);
    settle();
    EXPECT_EQ(nm_->deactivateCalls(), c.refused ? QStringList{active} : QStringList{});
    EXPECT_EQ(harness.status, c.refused ? kInterrupted : activeLabel("Casa"));
}

INSTANTIATE_TEST_SUITE_P(Changes, NmGuardProfileChangeTest, ::testing::ValuesIn(kProfileChanges),
                         [](const auto& tested) { return std::string(tested.param.label); });

// The case as a dialer makes it: the user's own mobile profile rewritten in place through
// Settings.Connection.Update, or UpdateUnsaved which leaves the disk alone, to dial a premium
// number on another APN, then dialed.
class NmGuardRewriteTest : public NmGuardTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NmGuardRewriteTest, CasaRewrittenToAPremiumNumberIsHungUp) {
    const QString casa = nm_->addProfile(nm_profiles::profile(kGsm, "Casa", kCasaUuid));
    load();
    const Settings premium = {{kGsm,
                               {{QStringLiteral("number"), QStringLiteral("0900666666")},
                                {QStringLiteral("apn"), QStringLiteral("premium.example")}}}};
    if (GetParam()) {
        nm_->updateProfile(casa, premium);
    } else {
        nm_->updateProfileUnsaved(casa, premium);
    }
    const QString active = nm_->activate(casa);

    tick();
    EXPECT_EQ(nm_->deactivateCalls(), QStringList{active});
    EXPECT_EQ(harness.status, kInterrupted);
    tick();
    EXPECT_EQ(harness.status, kNoConnection);
}

INSTANTIATE_TEST_SUITE_P(Updates, NmGuardRewriteTest, ::testing::Bool(), [](const auto& tested) {
    return std::string(tested.param ? "Update" : "UpdateUnsaved");
});

}  // namespace
