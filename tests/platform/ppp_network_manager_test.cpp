// SPDX-License-Identifier: MIT
// pppd beside NetworkManager: the pppds that NetworkManager did not start are guarded as on the
// pppd backend, against dbusmock's NetworkManager on a private bus and stand-in pppds; the
// pppds it started are left to it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <algorithm>
#include <csignal>
#include <map>
#include <memory>
#include <vector>

#include "doubles/fake_remote_access.h"
#include "doubles/forwarding_remote_access.h"
#include "doubles/watch_harness.h"
#include "platform/linux/nm_and_pppd_remote_access.h"
#include "platform/linux/nm_remote_access.h"
#include "platform/linux/ppp_remote_access.h"
#include "platform/network_manager_test.h"
#include "platform/ppp_stand_in_system.h"
#include "support/stand_in_process.h"

namespace {

using platform::linux_backend::NmAndPppdRemoteAccess;
using platform::linux_backend::NmRemoteAccess;
using platform::linux_backend::PppRemoteAccess;
using support::StandInProcess;
using Names = std::vector<std::string>;
using Handles = std::vector<platform::RasHandle>;

// The pppd side as the choice makes it beside NetworkManager.
const platform::linux_backend::PppCompany kBesideNetworkManager{.listedBeside =
                                                                    NmRemoteAccess::pppdStarter()};

// The text is matched exactly as the watch reports it in harness.status, so it has to stay the
// same as the guard's own wording, capitals included.
const QString kInterrupted = QStringLiteral("CONNESSIONE INTERROTTA!");

// One enumeration as a test reads it: names and handles run in parallel, so names[i] and
// handles[i] belong to the same connection, and result is the code the call returned.
struct Listing {
    std::uint32_t result = 0;
    Names names;
    Handles handles;
};

Listing list(platform::RemoteAccess& ras) {
    // Room for 16 connections is enough for these tests. The structure size goes into the first
    // record and the size of the whole buffer, in bytes, into size. One that needs more
    // connections has to enlarge both the vector and the byte count.
    std::vector<platform::RasConnA> records(16);
    records[0].dwSize = sizeof(platform::RasConnA);
    std::uint32_t size = sizeof(platform::RasConnA) * 16;
    // Starting at zero keeps the loop from reading records when a failing call leaves the count
    // alone. The result is handed back unchecked, so tests can compare the error and the names
    // together.
    std::uint32_t count = 0;
    Listing listing;
    listing.result = ras.RasEnumConnectionsA(records.data(), &size, &count);
    for (std::uint32_t i = 0; i < count; ++i) {
        listing.names.push_back(records[i].szEntryName);
        listing.handles.push_back(records[i].hrasconn);
    }
    return listing;
}

Names phonebook(platform::RemoteAccess& ras) {
    std::vector<platform::RasEntryNameA> records(16);
    records[0].dwSize = sizeof(platform::RasEntryNameA);
    std::uint32_t size = sizeof(platform::RasEntryNameA) * 16;
    std::uint32_t count = 0;
    Names names;
    // A failed call gives an empty list, just like an empty phonebook, so a test that must tell
    // the two apart cannot use this helper.
    if (ras.RasEnumEntriesA(nullptr, nullptr, records.data(), &size, &count) != 0) return names;
    for (std::uint32_t i = 0; i < count; ++i) names.push_back(records[i].szEntryName);
    return names;
}

// The guard on NetworkManager and the pppds beside it, as the program chooses them.
class NmAndPppd : public NetworkManagerTest {
  protected:
    void SetUp() override {
        NetworkManagerTest::SetUp();
        if (HasFatalFailure()) return;
        nm_->addEthernetDevice();
        // The bus's word that the last test's service left comes first, so that the new one's
        // signals are taken for its own.
        settle();
        ras_ = std::make_unique<NmAndPppdRemoteAccess>(
            std::make_unique<NmRemoteAccess>(QDBusConnection::systemBus()),
            std::make_unique<PppRemoteAccess>(system.places(), kBesideNetworkManager));
        harness.remoteAccess = ras_.get();
    }

    // Settling first lets the watch judge what the bus has already announced. The timer's handler
    // is called by hand, so a check happens exactly when a test asks for one; harness.load() comes
    // before the first tick.
    void tick() {
        settle();
        harness.watch->tmrConn_Timer();
    }

    PppStandInSystem system;
    std::unique_ptr<NmAndPppdRemoteAccess> ras_;
    doubles::WatchHarness harness;
};

TEST_F(NmAndPppd, ThePhonebookIsNetworkManagersProfilesThenThePeers) {
    nm_->addProfile(QStringLiteral("Mobile"));
    system.addPeer(QStringLiteral("isp"));
    harness.load();
    EXPECT_EQ(harness.listed, (QStringList{"Mobile", "isp"}));
}

// A pppd started by hand beside NetworkManager is judged like NetworkManager's connections, and
// a rogue one ends them all.
TEST_F(NmAndPppd, AHandStartedPppdIsJudgedBesideNetworkManagersConnections) {
    const QString mobile = nm_->addProfile(QStringLiteral("Mobile"));
    system.addPeer(QStringLiteral("isp"));
    guard::Watch& watch = harness.load();
    watch.checkNewConnections();
    const QString mobileActive = nm_->activate(mobile);
    const auto isp = system.startPppd({"call", "isp"});
    tick();
    tick();
    // The status names Mobile alone, although the listing on the next line holds both connections.
    EXPECT_EQ(harness.status, QStringLiteral("Connessione attiva: Mobile"));
    EXPECT_EQ(list(*ras_).names, (Names{"Mobile", "isp"}));

    // No peer file called rogue was added, so the phonebook loaded above has no entry of that name
    // to authorize this pppd.
    const auto rogue = system.startPppd({"call", "rogue"});
    tick();
    EXPECT_EQ(harness.status, kInterrupted);
    // The one hang-up takes two routes: Mobile is ended by a deactivate call to NetworkManager,
    // while both pppds get SIGTERM, the authorized isp included.
    EXPECT_EQ(nm_->deactivateCalls(), QStringList{mobileActive});
    EXPECT_EQ(rogue->endingSignal(5000), SIGTERM);
    EXPECT_EQ(isp->endingSignal(5000), SIGTERM);
    // The checks of the watch's timer, which this harness does not run, see every end.
    ASSERT_TRUE(waitUntil([this] {
        tick();
        return !harness.hangUps.empty();
    }));
    EXPECT_EQ(harness.hangUps[0].unauthorized, Names{"rogue"});
    // NetworkManager's connection leads, then the pppds with the newest first: rogue was started
    // after isp and so stands before it.
    EXPECT_EQ(harness.hangUps[0].found, (Names{"Mobile", "rogue", "isp"}));
}

// A pppd no peer describes stays so beside NetworkManager: never authorized.
TEST_F(NmAndPppd, APppdOfAnOptionFileIsUnlisted) {
    const auto pppd = system.startPppd({"call", "isp", "file", "/tmp/options"});
    const Listing listing = list(*ras_);
    ASSERT_EQ(listing.names, Names{"isp"});
    EXPECT_EQ(ras_->connectionIdentity(listing.handles[0]), platform::kUnlistedIdentity);
}

// When NetworkManager cannot be asked, the pppds are still listed, and the guard is blind.
TEST_F(NmAndPppd, PppdsAreListedWhileNetworkManagerCannotBeAsked) {
    const auto isp = system.startPppd({"call", "isp"});
    stopService();
    const Listing listing = list(*ras_);
    EXPECT_EQ(listing.result, platform::kRasSuccess);
    EXPECT_EQ(listing.names, Names{"isp"});
    EXPECT_EQ(ras_->blindSpot(), NmRemoteAccess::kServiceUnavailable);
}

// How a pppd that loads NetworkManager's plugin was started tells whether it is NetworkManager's.
struct Parent {
    const char* label;
    enum class Program { NetworkManager, LinkNamedNetworkManager, None } program;
    // The user id the private /proc shows for the parent. It need not be the one the process
    // really runs under, so the case of an ordinary user needs no root.
    uid_t shownUid;
    bool plugin;
    // The expected outcome: whether a listing made with LeftOut skips the pppd.
    bool leftOut;
};
// GoogleTest finds this overload by its argument type and prints the label in its messages instead
// of the raw bytes of the struct.
void PrintTo(const Parent& c, std::ostream* out) {
    *out << c.label;
}

class NetworkManagersPppd : public ::testing::TestWithParam<Parent> {
  protected:
    // The pppd's parent runs this file: a copy of the stand-in, or a link to it, under the name
    // NetworkManager.
    QString parentProgram(Parent::Program program) {
        const QString path = system.path(QStringLiteral("NetworkManager"));
        if (program == Parent::Program::LinkNamedNetworkManager) {
            EXPECT_TRUE(QFile::link(QStringLiteral(STAND_IN_PPPD), path));
        } else {
            EXPECT_TRUE(QFile::copy(QStringLiteral(STAND_IN_PPPD), path));
            ::chmod(QFile::encodeName(path).constData(), 0755);
        }
        return path;
    }

    PppStandInSystem system;
};

TEST_P(NetworkManagersPppd, IsLeftToNetworkManagerAndNoOtherIs) {
    const Parent& parent = GetParam();
    QStringList pppd = {"/usr/sbin/pppd", "nodetach", "lock", "ipparam",
                        "/org/freedesktop/NetworkManager/PPP/1"};
    if (parent.plugin)
        pppd << "plugin"
             << "/usr/lib/pppd/2.4.9/nm-pppd-plugin.so";
    std::unique_ptr<StandInProcess> started;
    pid_t pppdPid = 0;
    if (parent.program == Parent::Program::None) {
        started = system.start(QStringLiteral(STAND_IN_PPPD), pppd);
        pppdPid = started->pid();
    } else {
        started = system.start(parentProgram(parent.program),
                               QStringList{"NetworkManager", "spawn", STAND_IN_PPPD} + pppd,
                               parent.shownUid, support::ProgramShown::Yes);
        const std::optional<pid_t> child = support::childOf(started->pid(), pppd);
        ASSERT_TRUE(child);
        support::exposeProcess(system.proc(), *child);
        pppdPid = *child;
    }

    const auto holdsPppd = [pppdPid](const Listing& listing) {
        return std::count(listing.handles.begin(), listing.handles.end(),
                          static_cast<platform::RasHandle>(pppdPid)) == 1;
    };
    PppRemoteAccess leavingOut(system.places(), kBesideNetworkManager);
    PppRemoteAccess listingAll(system.places());
    EXPECT_EQ(holdsPppd(list(leavingOut)), !parent.leftOut);
    EXPECT_TRUE(holdsPppd(list(listingAll)));
}

// The first row meets all the conditions: a parent whose own program file is NetworkManager, shown
// as root, and a pppd that loads the plugin. Each other row changes one of them, and that is
// enough for the pppd to be listed.
INSTANTIATE_TEST_SUITE_P(
    Parents, NetworkManagersPppd,
    ::testing::Values(
        Parent{"networkmanagers_own", Parent::Program::NetworkManager, 0, true, true},
        Parent{"without_the_plugin", Parent::Program::NetworkManager, 0, false, false},
        Parent{"a_parent_of_an_ordinary_user", Parent::Program::NetworkManager, 1000, true, false},
        Parent{"a_parent_running_another_program_under_the_name",
               Parent::Program::LinkNamedNetworkManager, 0, true, false},
        Parent{"started_by_hand_with_the_plugin", Parent::Program::None, 0, true, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// NetworkManager's own pppd, though left out, still accounts for its link.
TEST_F(NetworkManagersPppd, StillAccountsForItsLink) {
    const QStringList pppd = {"/usr/sbin/pppd", "plugin", "/usr/lib/pppd/2.4.9/nm-pppd-plugin.so"};
    const auto manager = system.start(parentProgram(Parent::Program::NetworkManager),
                                      QStringList{"NetworkManager", "spawn", STAND_IN_PPPD} + pppd,
                                      0, support::ProgramShown::Yes);
    const std::optional<pid_t> child = support::childOf(manager->pid(), pppd);
    ASSERT_TRUE(child);
    support::exposeProcess(system.proc(), *child);
    system.addLink(QStringLiteral("ppp0"), 512, 0x1, 1000000);

    PppRemoteAccess leavingOut(system.places(), kBesideNetworkManager);
    EXPECT_TRUE(list(leavingOut).names.empty());
    EXPECT_EQ(leavingOut.blindSpot(), platform::kRasSuccess);
}

// A side of the combined service, as a test sets it.
class Side final : public doubles::ForwardingRemoteAccess {
  public:
    // The base is constructed before the member service, so it may keep this reference but must
    // not use it until construction is over.
    Side() : ForwardingRemoteAccess(service) {}

    std::uint32_t blindSpot() override { return blindSpotAnswer; }
    std::vector<std::string> entryIdentities() override { return entryIdentityAnswers; }
    std::string connectionIdentity(platform::RasHandle connection) override {
        const auto found = identities.find(connection);
        return found == identities.end() ? std::string() : found->second;
    }

    doubles::FakeRemoteAccess service;
    std::uint32_t blindSpotAnswer = platform::kRasSuccess;
    std::vector<std::string> entryIdentityAnswers;
    std::map<platform::RasHandle, std::string> identities;
};

class Combined : public ::testing::Test {
  protected:
    Combined() {
        auto nm = std::make_unique<Side>();
        auto pppd = std::make_unique<Side>();
        // The bare pointers are taken before the moves empty the unique_ptrs. ras_ then owns both
        // sides, and the pointers let a test set them up for as long as ras_ lives.
        nm_ = nm.get();
        pppd_ = pppd.get();
        ras_ = std::make_unique<NmAndPppdRemoteAccess>(std::move(nm), std::move(pppd));
    }

    Side* nm_;
    Side* pppd_;
    std::unique_ptr<NmAndPppdRemoteAccess> ras_;
};

// The same handle on both sides stands for two connections: each is hung up on its own side.
TEST_F(Combined, HandlesNeverStandForTheOtherSidesConnection) {
    nm_->service.connections = {{1234, "Mobile"}};
    pppd_->service.connections = {{1234, "isp"}, {77, "office"}};
    const Listing first = list(*ras_);
    ASSERT_EQ(first.names, (Names{"Mobile", "isp", "office"}));
    EXPECT_NE(first.handles[0], first.handles[1]);
    // Listing again must not renumber connections that are still there, or a handle kept from an
    // earlier listing would stop working.
    EXPECT_EQ(list(*ras_).handles, first.handles);

    EXPECT_EQ(ras_->RasHangUpA(first.handles[1]), platform::kRasSuccess);
    // The combined handle is translated back to the side's own 1234, and the NetworkManager side,
    // which has a 1234 too, is not asked.
    EXPECT_EQ(pppd_->service.hungUp(), Handles{1234});
    EXPECT_TRUE(nm_->service.hungUp().empty());
    EXPECT_EQ(ras_->RasHangUpA(first.handles[0]), platform::kRasSuccess);
    EXPECT_EQ(nm_->service.hungUp(), Handles{1234});

    // Gone from the listing, a handle ends nothing, whatever the side reuses its own for.
    const Listing second = list(*ras_);
    EXPECT_EQ(second.names, Names{"office"});
    // The office connection moved from third place to first and keeps its handle, so a handle does
    // not depend on the position in the listing.
    EXPECT_EQ(second.handles[0], first.handles[2]);
    pppd_->service.connections.push_back({1234, "rogue"});
    const Listing third = list(*ras_);
    ASSERT_EQ(third.names, (Names{"office", "rogue"}));
    // The pppd side uses 1234 again, but for a new connection. Were an old combined handle given
    // out again, a caller still holding it would hang up rogue in place of the connection it
    // meant.
    EXPECT_NE(third.handles[1], first.handles[0]);
    EXPECT_NE(third.handles[1], first.handles[1]);
    EXPECT_EQ(ras_->RasHangUpA(first.handles[0]), platform::kRasInvalidHandle);
    EXPECT_EQ(ras_->RasHangUpA(0xDEADBEEF), platform::kRasInvalidHandle);
}

// The combination bears NetworkManager's name and what it guards; it has nothing to guard only
// where neither side has anything, and then says why for both.
TEST_F(Combined, DescribesItselfFromBothSides) {
    struct Case {
        QString networkManagersReason;
        QString pppdsReason;
        QString reason;
    };
    for (const Case& sides :
         {Case{{}, QStringLiteral("/p vuota"), {}}, Case{QStringLiteral("nessun profilo"), {}, {}},
          Case{QStringLiteral("nessun profilo"), QStringLiteral("/p vuota"),
               QStringLiteral("nessun profilo e /p vuota")}}) {
        nm_->service.describedAs = {QStringLiteral("NetworkManager"), QStringLiteral("i profili"),
                                    sides.networkManagersReason};
        pppd_->service.describedAs = {QStringLiteral("pppd"), QStringLiteral("connessioni in /p"),
                                      sides.pppdsReason};

        EXPECT_EQ(ras_->description(),
                  (platform::RemoteAccessDescription{QStringLiteral("NetworkManager"),
                                                     QStringLiteral("i profili"), sides.reason}))
            << sides.reason.toStdString();
    }
}

TEST_F(Combined, IdentitiesComeFromEachSide) {
    nm_->service.entries = {"Mobile", "Casa"};
    nm_->entryIdentityAnswers = {"uuid-mobile", "uuid-casa"};
    pppd_->service.entries = {"isp"};
    EXPECT_EQ(phonebook(*ras_), (Names{"Mobile", "Casa", "isp"}));
    EXPECT_EQ(ras_->entryIdentities(), (Names{"uuid-mobile", "uuid-casa", ""}));

    nm_->entryIdentityAnswers.clear();
    phonebook(*ras_);
    EXPECT_TRUE(ras_->entryIdentities().empty());

    nm_->service.connections = {{5, "Mobile"}};
    nm_->identities = {{5, "uuid-mobile"}};
    pppd_->service.connections = {{5, "isp"}};
    pppd_->identities = {{5, platform::kUnlistedIdentity}};
    const Listing listing = list(*ras_);
    ASSERT_EQ(listing.handles.size(), 2u);
    EXPECT_EQ(ras_->connectionIdentity(listing.handles[0]), "uuid-mobile");
    EXPECT_EQ(ras_->connectionIdentity(listing.handles[1]), platform::kUnlistedIdentity);
}

// What each entry dials follows its own side's entries, in the combined order; what a
// connection dials is asked of the side that lists it.
TEST_F(Combined, DialsComeFromEachSide) {
    nm_->service.entries = {"Mobile", "Casa"};
    nm_->service.entryDialTexts = {"*99#", "APN web.example"};
    pppd_->service.entries = {"isp", "office"};
    pppd_->service.entryDialTexts = {"0212345678"};  // a side that tells too few tells none
    EXPECT_EQ(phonebook(*ras_), (Names{"Mobile", "Casa", "isp", "office"}));
    EXPECT_EQ(ras_->entryDials(), (Names{"*99#", "APN web.example", "", ""}));

    pppd_->service.entryDialTexts = {"0212345678", "0298765432"};
    nm_->service.entryDialTexts.clear();
    phonebook(*ras_);
    EXPECT_EQ(ras_->entryDials(), (Names{"", "", "0212345678", "0298765432"}));
    nm_->service.entryDialTexts = {"", ""};
    pppd_->service.entryDialTexts.clear();
    phonebook(*ras_);
    EXPECT_TRUE(ras_->entryDials().empty());

    nm_->service.connections = {{5, "Mobile"}};
    nm_->service.dials = {{5, "*99#"}};
    pppd_->service.connections = {{5, "isp"}};
    pppd_->service.dials = {{5, "0900666666"}};
    const Listing listing = list(*ras_);
    ASSERT_EQ(listing.handles.size(), 2u);
    EXPECT_EQ(ras_->connectionDial(listing.handles[0]), "*99#");
    EXPECT_EQ(ras_->connectionDial(listing.handles[1]), "0900666666");
    EXPECT_EQ(ras_->connectionDial(0xDEADBEEF), "");
}

TEST_F(Combined, ChangesOfEitherSideAreTold) {
    int told = 0;
    ras_->RasConnectionNotification([&told] { ++told; });
    ASSERT_TRUE(nm_->service.connectionNotification);
    ASSERT_TRUE(pppd_->service.connectionNotification);
    nm_->service.connectionNotification();
    pppd_->service.connectionNotification();
    EXPECT_EQ(told, 2);

    int entriesTold = 0;
    ras_->onEntriesChanged([&entriesTold] { ++entriesTold; });
    ASSERT_TRUE(nm_->service.entriesChanged);
    ASSERT_TRUE(pppd_->service.entriesChanged);
    nm_->service.entriesChanged();
    pppd_->service.entriesChanged();
    EXPECT_EQ(entriesTold, 2);
    EXPECT_EQ(told, 2);
}

// What each side could list, and what it may have missed.
struct Sides {
    const char* label;
    std::optional<std::uint32_t> nmFailure;
    std::uint32_t nmBlindSpot;
    std::optional<std::uint32_t> pppdFailure;
    std::uint32_t pppdBlindSpot;
    std::uint32_t result;
    Names names;
    std::uint32_t blindSpotAnswer;
};
void PrintTo(const Sides& c, std::ostream* out) {
    *out << c.label;
}

class CombinedSides : public Combined, public ::testing::WithParamInterface<Sides> {};

TEST_P(CombinedSides, ListWhatCanBeListedAndTellWhatMayBeMissed) {
    const Sides& sides = GetParam();
    nm_->service.connections = {{1, "Mobile"}};
    nm_->service.enumConnectionsFailure = sides.nmFailure;
    nm_->blindSpotAnswer = sides.nmBlindSpot;
    pppd_->service.connections = {{2, "isp"}};
    pppd_->service.enumConnectionsFailure = sides.pppdFailure;
    pppd_->blindSpotAnswer = sides.pppdBlindSpot;

    const Listing listing = list(*ras_);
    EXPECT_EQ(listing.result, sides.result);
    EXPECT_EQ(listing.names, sides.names);
    EXPECT_EQ(ras_->blindSpot(), sides.blindSpotAnswer);
}

constexpr std::uint32_t kNmDown = platform::kRasServiceUnavailable;
constexpr std::uint32_t kProcUnreadable = platform::kRasProcessesUnreadable;
constexpr std::uint32_t kHidden = platform::kRasProcessesHidden;
constexpr std::uint32_t kLink = platform::kRasUnaccountedLink;

// The listing fails only when both sides fail, and then with NetworkManager's error. For the blind
// spot, NetworkManager's failure or blind spot goes before the pppd side's: kLink beside kHidden
// gives kLink, and kNmDown beside kHidden gives kNmDown.
INSTANTIATE_TEST_SUITE_P(
    Listings, CombinedSides,
    ::testing::Values(
        Sides{"both_seen", {}, 0, {}, 0, 0, {"Mobile", "isp"}, 0},
        Sides{"networkmanager_down", kNmDown, 0, {}, 0, 0, {"isp"}, kNmDown},
        Sides{"processes_unreadable", {}, 0, kProcUnreadable, 0, 0, {"Mobile"}, kProcUnreadable},
        Sides{"both_failing", kNmDown, 0, kProcUnreadable, 0, kNmDown, {}, kNmDown},
        Sides{"networkmanagers_blind_spot_first",
              {},
              kLink,
              {},
              kHidden,
              0,
              {"Mobile", "isp"},
              kLink},
        Sides{"pppds_blind_spot", {}, 0, {}, kHidden, 0, {"Mobile", "isp"}, kHidden},
        Sides{"networkmanager_down_before_a_blind_spot",
              kNmDown,
              0,
              {},
              kHidden,
              0,
              {"isp"},
              kNmDown}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

}  // namespace
