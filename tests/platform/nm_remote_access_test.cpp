// SPDX-License-Identifier: MIT
#include "platform/linux/nm_remote_access.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <QDBusObjectPath>
#include <chrono>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/network_manager_test.h"
#include "platform/nm_dial_profiles.h"

using platform::ActiveConnection;
using platform::RasConnA;
using platform::RasEntryNameA;
using platform::linux_backend::NmRemoteAccess;

namespace {

struct Phonebook {
    std::uint32_t result;
    std::vector<std::string> names;
};

struct Connections {
    std::uint32_t result;
    std::vector<ActiveConnection> active;
};

// Both enumerations as the program makes them: 256 zero-filled records, record 0's size set.
Phonebook enumEntries(platform::RemoteAccess& ras) {
    std::vector<RasEntryNameA> records(256);
    records[0].dwSize = sizeof(RasEntryNameA);
    auto size = static_cast<std::uint32_t>(records.size() * sizeof(RasEntryNameA));
    std::uint32_t count = 0;
    Phonebook phonebook{ras.RasEnumEntriesA(nullptr, nullptr, records.data(), &size, &count), {}};
    for (std::uint32_t i = 0; i < count; ++i) phonebook.names.emplace_back(records[i].szEntryName);
    return phonebook;
}

// As the program lists them: after the events have delivered the service's change signals.
Connections enumConnections(platform::RemoteAccess& ras) {
    settle();
    std::vector<RasConnA> records(256);
    records[0].dwSize = sizeof(RasConnA);
    auto size = static_cast<std::uint32_t>(records.size() * sizeof(RasConnA));
    std::uint32_t count = 0;
    Connections connections{ras.RasEnumConnectionsA(records.data(), &size, &count), {}};
    for (std::uint32_t i = 0; i < count; ++i) {
        connections.active.push_back({records[i].hrasconn, records[i].szEntryName});
    }
    return connections;
}

// Returns once the service has taken in everything this program's own connection sent it: the
// service answers one connection's calls in order.
void waitForService() {
    QDBusConnection::systemBus().call(QDBusMessage::createMethodCall(
        platform::linux_backend::nm::kService, QStringLiteral("/"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
}

std::vector<std::string> identitiesOf(platform::RemoteAccess& ras, const Connections& connections) {
    std::vector<std::string> identities;
    for (const ActiveConnection& connection : connections.active)
        identities.push_back(ras.connectionIdentity(connection.handle));
    return identities;
}

std::vector<std::string> namesOf(const Connections& connections) {
    std::vector<std::string> names;
    for (const ActiveConnection& connection : connections.active) names.push_back(connection.name);
    return names;
}

// Keeps a stopped service from outliving a failed check.
class StoppedProcess {
  public:
    explicit StoppedProcess(pid_t pid) : pid_(pid) { ::kill(pid_, SIGSTOP); }
    ~StoppedProcess() { resume(); }
    StoppedProcess(const StoppedProcess&) = delete;
    StoppedProcess& operator=(const StoppedProcess&) = delete;
    void resume() {
        if (pid_ > 0) ::kill(pid_, SIGCONT);
        pid_ = 0;
    }

  private:
    pid_t pid_;
};

using NmRemoteAccessTest = NetworkManagerTest;
using std::chrono::hours;
using std::chrono::milliseconds;

QString uuid(int n) {
    return QStringLiteral("3f0d9b9e-5c1a-4c8e-9a41-%1").arg(n, 12, 10, QLatin1Char('0'));
}

std::string text(const QString& value) {
    return value.toStdString();
}

TEST_F(NmRemoteAccessTest, ListsEveryProfileInTheServicesOrder) {
    for (const char* id : {"Zeta", "Alpha", "Mid"}) nm_->addProfile(QString::fromUtf8(id));
    NmRemoteAccess ras(QDBusConnection::systemBus());

    const Phonebook phonebook = enumEntries(ras);

    EXPECT_EQ(phonebook.result, platform::kRasSuccess);
    EXPECT_EQ(phonebook.names, (std::vector<std::string>{"Zeta", "Alpha", "Mid"}));
}

TEST_F(NmRemoteAccessTest, PhonebookTooBigForTheBufferAsksForTheSizeNeeded) {
    for (const char* id : {"One", "Two", "Three"}) nm_->addProfile(QString::fromUtf8(id));
    NmRemoteAccess ras(QDBusConnection::systemBus());
    std::vector<RasEntryNameA> records(3);
    records[0].dwSize = sizeof(RasEntryNameA);
    std::uint32_t size = sizeof(RasEntryNameA);
    std::uint32_t count = 0;

    EXPECT_EQ(ras.RasEnumEntriesA(nullptr, nullptr, records.data(), &size, &count),
              platform::kRasBufferTooSmall);
    EXPECT_EQ(size, 3 * sizeof(RasEntryNameA));
    EXPECT_EQ(records[0].szEntryName[0], '\0');
    EXPECT_TRUE(ras.entryIdentities().empty());

    ASSERT_EQ(ras.RasEnumEntriesA(nullptr, nullptr, records.data(), &size, &count),
              platform::kRasSuccess);
    ASSERT_EQ(count, 3u);
    EXPECT_STREQ(records[2].szEntryName, "Three");
    EXPECT_EQ(ras.entryIdentities().size(), 3u);
}

TEST_F(NmRemoteAccessTest, ListsActiveConnectionsInOrderWithStableDistinctHandles) {
    nm_->addEthernetDevice();
    const QString home = nm_->addProfile(QStringLiteral("Home"));
    const QString work = nm_->addProfile(QStringLiteral("Work"));
    nm_->activate(work);
    nm_->activate(home);
    NmRemoteAccess ras(QDBusConnection::systemBus());

    const Connections first = enumConnections(ras);
    const Connections second = enumConnections(ras);

    ASSERT_EQ(first.result, platform::kRasSuccess);
    EXPECT_EQ(namesOf(first), (std::vector<std::string>{"Work", "Home"}));
    ASSERT_EQ(second.active.size(), 2u);
    EXPECT_NE(first.active[0].handle, 0u);
    EXPECT_NE(first.active[0].handle, first.active[1].handle);
    EXPECT_EQ(second.active[0].handle, first.active[0].handle);
    EXPECT_EQ(second.active[1].handle, first.active[1].handle);
}

// Once mirrored, the active connections are listed without asking the service: even a service
// that answers nothing any more is not waited for while nothing has changed.
TEST_F(NmRemoteAccessTest, ListingCostsNoRoundTripWhileNothingChanges) {
    nm_->addEthernetDevice();
    nm_->activate(nm_->addProfile(QStringLiteral("Home")));
    nm_->activate(nm_->addProfile(QStringLiteral("Casa Wi-Fi"), QStringLiteral("802-11-wireless")));
    NmRemoteAccess ras(QDBusConnection::systemBus(), {milliseconds(200), hours(1)});
    ASSERT_EQ(namesOf(enumConnections(ras)), std::vector<std::string>{"Home"});

    StoppedProcess service(servicePid());
    for (int i = 0; i < 3; ++i) {
        const Connections listed = enumConnections(ras);
        EXPECT_EQ(listed.result, platform::kRasSuccess);
        EXPECT_EQ(namesOf(listed), std::vector<std::string>{"Home"});
    }
}

TEST_F(NmRemoteAccessTest, NoActiveConnectionIsCountZeroAndSuccess) {
    nm_->addProfile(QStringLiteral("Home"));
    NmRemoteAccess ras(QDBusConnection::systemBus());

    const Connections connections = enumConnections(ras);

    EXPECT_EQ(connections.result, platform::kRasSuccess);
    EXPECT_TRUE(connections.active.empty());
}

TEST_F(NmRemoteAccessTest, HandleOfAnEndedConnectionIsNeverGivenToAnother) {
    nm_->addEthernetDevice();
    const QString home = nm_->addProfile(QStringLiteral("Home"));
    const QString work = nm_->addProfile(QStringLiteral("Work"));
    const QString homePath = nm_->activate(home);
    NmRemoteAccess ras(QDBusConnection::systemBus());
    const Connections before = enumConnections(ras);
    ASSERT_EQ(before.active.size(), 1u);

    nm_->deactivate(homePath);
    EXPECT_TRUE(enumConnections(ras).active.empty());
    // The mock hands the freed path to the next connection, which makes the point sharper.
    ASSERT_EQ(nm_->activate(work), homePath);
    const Connections after = enumConnections(ras);

    ASSERT_EQ(namesOf(after), std::vector<std::string>{"Work"});
    EXPECT_NE(after.active[0].handle, before.active[0].handle);
    EXPECT_EQ(ras.RasHangUpA(before.active[0].handle), platform::kRasInvalidHandle);
    EXPECT_TRUE(nm_->deactivateCalls().isEmpty());
}

// Both enumerations map a name the same way, so the phonebook and the active connection agree.
TEST_F(NmRemoteAccessTest, NamesAreMappedTheSameWayInBothEnumerations) {
    std::string longName = "a";
    for (int i = 0; i < 200; ++i) longName += "\xC3\xA9";  // é
    const struct {
        std::string id;
        std::string entryName;
    } cases[] = {
        {"Caf\xC3\xA9 \xE2\x98\x8E Z\xC3\xBCrich", "Caf\xC3\xA9 \xE2\x98\x8E Z\xC3\xBCrich"},
        {std::string(256, 'x'), std::string(256, 'x')},
        // 401 bytes: cut to 255, since byte 256 would split an é.
        {longName, longName.substr(0, 255)},
        {"Casa\nUfficio", "Casa\xEF\xBF\xBDUfficio"},
        {"Casa\r\nUfficio", "Casa\xEF\xBF\xBD\xEF\xBF\xBDUfficio"},
    };
    nm_->addEthernetDevice();
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        nm_->activate(nm_->addProfile(QString::fromStdString(c.id)));
        expected.push_back(c.entryName);
    }
    NmRemoteAccess ras(QDBusConnection::systemBus());

    EXPECT_EQ(enumEntries(ras).names, expected);
    EXPECT_EQ(namesOf(enumConnections(ras)), expected);
}

TEST_F(NmRemoteAccessTest, HangUpDeactivatesExactlyThatConnection) {
    nm_->addEthernetDevice();
    const QString homePath = nm_->activate(nm_->addProfile(QStringLiteral("Home")));
    const QString workPath = nm_->activate(nm_->addProfile(QStringLiteral("Work")));
    NmRemoteAccess ras(QDBusConnection::systemBus());
    const Connections connections = enumConnections(ras);
    ASSERT_EQ(namesOf(connections), (std::vector<std::string>{"Home", "Work"}));

    EXPECT_EQ(ras.RasHangUpA(connections.active[1].handle), platform::kRasSuccess);

    EXPECT_EQ(nm_->deactivateCalls(), QStringList{workPath});
    EXPECT_EQ(nm_->activeConnections(), QStringList{homePath});
}

// A connection going down after an accepted deactivation is still listed for a moment; every check
// of that moment hangs it up again, and the service is not asked again until the deactivation has
// had its time.
TEST_F(NmRemoteAccessTest, AnAcceptedDeactivationIsNotAskedAgainWhileTheConnectionGoesDown) {
    nm_->addEthernetDevice();
    const QString homeActive = nm_->activate(nm_->addProfile(QStringLiteral("Home")));
    nm_->acceptDeactivationWithoutEnding();
    NmRemoteAccess ras(QDBusConnection::systemBus(), {.hangUpTimeout = milliseconds(300)});
    const platform::RasHandle home = enumConnections(ras).active.at(0).handle;

    EXPECT_EQ(ras.RasHangUpA(home), platform::kRasSuccess);
    EXPECT_EQ(ras.RasHangUpA(home), platform::kRasSuccess);
    EXPECT_EQ(nm_->deactivateCalls(), QStringList{homeActive});

    std::this_thread::sleep_for(milliseconds(350));
    EXPECT_EQ(ras.RasHangUpA(home), platform::kRasSuccess);
    EXPECT_EQ(nm_->deactivateCalls(), (QStringList{homeActive, homeActive}));
}

TEST_F(NmRemoteAccessTest, UnknownHandleIsRefusedWithoutAsking) {
    nm_->addEthernetDevice();
    nm_->activate(nm_->addProfile(QStringLiteral("Home")));
    NmRemoteAccess ras(QDBusConnection::systemBus());
    const Connections connections = enumConnections(ras);
    ASSERT_EQ(connections.active.size(), 1u);

    EXPECT_EQ(ras.RasHangUpA(connections.active[0].handle + 1), platform::kRasInvalidHandle);
    EXPECT_EQ(ras.RasHangUpA(0), platform::kRasInvalidHandle);

    EXPECT_TRUE(nm_->deactivateCalls().isEmpty());
    EXPECT_EQ(nm_->activeConnections().size(), 1);
}

TEST_F(NmRemoteAccessTest, VanishedServiceFailsEveryCallAndItsReturnIsSeen) {
    nm_->addEthernetDevice();
    const QString homePath = nm_->activate(nm_->addProfile(QStringLiteral("Home")));
    NmRemoteAccess ras(QDBusConnection::systemBus());
    const Connections before = enumConnections(ras);
    ASSERT_EQ(before.active.size(), 1u);

    stopService();

    const Phonebook phonebook = enumEntries(ras);
    EXPECT_NE(phonebook.result, platform::kRasSuccess);
    EXPECT_TRUE(phonebook.names.empty());
    EXPECT_TRUE(ras.entryIdentities().empty());
    const Connections gone = enumConnections(ras);
    EXPECT_NE(gone.result, platform::kRasSuccess);
    EXPECT_TRUE(gone.active.empty());
    EXPECT_EQ(ras.blindSpot(), platform::kRasServiceUnavailable);
    EXPECT_EQ(ras.connectionIdentity(before.active[0].handle), platform::kUnlistedIdentity);
    EXPECT_NE(ras.RasHangUpA(before.active[0].handle), platform::kRasSuccess);

    startService();
    nm_->addEthernetDevice();
    // The restarted service numbers its connections afresh: the same path, another connection.
    ASSERT_EQ(nm_->activate(nm_->addProfile(QStringLiteral("Work"))), homePath);
    // A handle from before names the old service's connection, never the new one at that path.
    EXPECT_NE(ras.RasHangUpA(before.active[0].handle), platform::kRasSuccess);
    EXPECT_TRUE(nm_->deactivateCalls().isEmpty());

    EXPECT_EQ(enumEntries(ras).names, std::vector<std::string>{"Work"});
    const Connections back = enumConnections(ras);
    ASSERT_EQ(back.result, platform::kRasSuccess);
    ASSERT_EQ(namesOf(back), std::vector<std::string>{"Work"});
    EXPECT_NE(back.active[0].handle, before.active[0].handle);
    EXPECT_EQ(ras.RasHangUpA(before.active[0].handle), platform::kRasInvalidHandle);
    EXPECT_TRUE(nm_->deactivateCalls().isEmpty());
}

// After one call times out the service counts as hung for a while: calls then fail at once, so
// a tick's many enumerations do not each wait out a timeout.
TEST_F(NmRemoteAccessTest, HungServiceFailsAndIsLeftAloneForThePause) {
    nm_->addEthernetDevice();
    nm_->activate(nm_->addProfile(QStringLiteral("Home")));
    NmRemoteAccess paused(QDBusConnection::systemBus(), {milliseconds(200), hours(1)});
    NmRemoteAccess unpaused(QDBusConnection::systemBus(), {milliseconds(2000), milliseconds(0)});

    StoppedProcess service(servicePid());
    const Connections hung = enumConnections(paused);
    EXPECT_NE(hung.result, platform::kRasSuccess);
    EXPECT_TRUE(hung.active.empty());
    EXPECT_NE(enumConnections(unpaused).result, platform::kRasSuccess);
    service.resume();

    EXPECT_NE(enumConnections(paused).result, platform::kRasSuccess);
    EXPECT_EQ(namesOf(enumConnections(unpaused)), std::vector<std::string>{"Home"});
}

// The identities of the phonebook's entries, in its order.
std::vector<std::string> entryIdentities(platform::RemoteAccess& ras) {
    EXPECT_EQ(enumEntries(ras).result, platform::kRasSuccess);
    return ras.entryIdentities();
}

// Two profiles of one name, and of the same settings, are two entries told apart by their UUIDs,
// in the phonebook's order; a service that comes back with the same profiles gives the same
// identities.
TEST_F(NmRemoteAccessTest, EachEntryIsIdentifiedByItsProfilesUuid) {
    const auto addProfiles = [this] {
        nm_->addProfile(QStringLiteral("Casa"), QStringLiteral("gsm"), uuid(1));
        nm_->addProfile(QStringLiteral("Casa Wi-Fi"), QStringLiteral("802-11-wireless"), uuid(2));
        nm_->addProfile(QStringLiteral("Tunnel"), QStringLiteral("vpn"), uuid(3));
        nm_->addProfile(QStringLiteral("Casa"), QStringLiteral("gsm"), uuid(4));
    };
    addProfiles();
    NmRemoteAccess ras(QDBusConnection::systemBus());

    EXPECT_EQ(enumEntries(ras).names, (std::vector<std::string>{"Casa", "Tunnel", "Casa"}));
    const std::vector<std::string> identities = ras.entryIdentities();
    ASSERT_EQ(identities.size(), 3u);
    EXPECT_NE(identities[0], identities[1]);
    EXPECT_NE(identities[0], identities[2]);
    EXPECT_NE(identities[1], identities[2]);
    for (const std::string& identity : identities) EXPECT_EQ(identity.size(), 64u) << identity;

    stopService();
    startService();
    addProfiles();
    EXPECT_EQ(entryIdentities(ras), identities);
}

// A profile that cannot be told from another is no entry: an empty UUID, or one that reads as
// the identity of connections no entry describes, would authorize those.
TEST_F(NmRemoteAccessTest, AProfileWithoutAUsableUuidIsLeftOut) {
    nm_->addProfile(QStringLiteral("Vuoto"), QStringLiteral("gsm"), QStringLiteral(""));
    nm_->addProfile(QStringLiteral("Segnaposto"), QStringLiteral("gsm"),
                    QString::fromLatin1(platform::kUnlistedIdentity));
    nm_->addProfile(QStringLiteral("Casa"), QStringLiteral("gsm"), uuid(1));
    NmRemoteAccess ras(QDBusConnection::systemBus());

    EXPECT_EQ(enumEntries(ras).names, std::vector<std::string>{"Casa"});
    ASSERT_EQ(ras.entryIdentities().size(), 1u);
    EXPECT_EQ(ras.entryIdentities()[0].size(), 64u);
}

// A connection has the identity of the entry of its profile, and of no other.
TEST_F(NmRemoteAccessTest, AConnectionIsIdentifiedByItsProfile) {
    nm_->addEthernetDevice();
    nm_->activate(nm_->addProfile(QStringLiteral("Casa"), QStringLiteral("gsm"), uuid(1)));
    nm_->activate(nm_->addProfile(QStringLiteral("Casa"), QStringLiteral("gsm"), uuid(2)));
    NmRemoteAccess ras(QDBusConnection::systemBus());
    const std::vector<std::string> entries = entryIdentities(ras);
    ASSERT_EQ(entries.size(), 2u);
    ASSERT_NE(entries[0], entries[1]);

    const Connections listed = enumConnections(ras);

    ASSERT_EQ(namesOf(listed), (std::vector<std::string>{"Casa", "Casa"}));
    EXPECT_EQ(identitiesOf(ras, listed), entries);
    EXPECT_EQ(ras.connectionIdentity(listed.active[1].handle + 1), platform::kUnlistedIdentity);
}

// The mirror follows the connection's profile and Uuid as it does the name: a Uuid that cannot be
// read, or that is not its profile's, identifies nothing.
TEST_F(NmRemoteAccessTest, AConnectionsIdentityFollowsItsProfile) {
    nm_->addEthernetDevice();
    const QString homeProfile =
        nm_->addProfile(QStringLiteral("Home"), QStringLiteral("gsm"), uuid(1));
    const QString otherProfile =
        nm_->addProfile(QStringLiteral("Other"), QStringLiteral("gsm"), uuid(2));
    const QString home = nm_->activate(homeProfile);
    NmRemoteAccess ras(QDBusConnection::systemBus());
    const std::vector<std::string> entries = entryIdentities(ras);
    ASSERT_EQ(entries.size(), 2u);
    ASSERT_EQ(identitiesOf(ras, enumConnections(ras)), std::vector<std::string>{entries[0]});
    const struct {
        QString profile;
        QVariant uuid;
        std::string identity;
    } cases[] = {
        {otherProfile, uuid(2), entries[1]},
        {otherProfile, uuid(1), platform::kUnlistedIdentity},
        {homeProfile, uuid(2), platform::kUnlistedIdentity},
        {homeProfile, QVariant::fromValue(qint32{7}), platform::kUnlistedIdentity},
        {homeProfile, QStringLiteral(""), platform::kUnlistedIdentity},
        {QStringLiteral("/org/freedesktop/NetworkManager/Settings/99"), uuid(1),
         platform::kUnlistedIdentity},
        {homeProfile, uuid(1), entries[0]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.profile + u' ' + c.uuid.toString()).toStdString());
        nm_->setActiveProperty(home, QStringLiteral("Connection"),
                               QVariant::fromValue(QDBusObjectPath(c.profile)));
        nm_->setActiveProperty(home, QStringLiteral("Uuid"), c.uuid);
        const Connections listed = enumConnections(ras);
        EXPECT_EQ(namesOf(listed), std::vector<std::string>{"Home"});
        EXPECT_EQ(identitiesOf(ras, listed), std::vector<std::string>{c.identity});
    }
}

std::string repeated(const std::string& piece, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) result += piece;
    return result;
}

// A connection whose name a record cannot hold whole would be taken for any other that shares
// its first 256 bytes: it has no identity, and no entry can authorize it. Its entry keeps its
// UUID; the phonebook lists the name as the record holds it. A newline becomes the three bytes
// of U+FFFD; an é is two bytes.
TEST_F(NmRemoteAccessTest, OnlyANameTheRecordHoldsWholeIdentifiesItsConnection) {
    const struct {
        const char* label;
        std::string id;
        bool whole;  // the record holds it all
    } cases[] = {
        {"256 bytes", std::string(256, 'x'), true},
        {"257 bytes", std::string(257, 'y'), false},
        {"newline ending at 256", std::string(253, 'z') + "\n", true},
        {"newline ending at 257", std::string(254, 'z') + "\n", false},
        {"UTF-8 ending at 256", repeated("\xC3\xA9", 128), true},
        {"UTF-8 ending at 258", repeated("\xC3\xA8", 129), false},
    };
    nm_->addEthernetDevice();
    std::vector<std::string> uuids;
    for (const auto& c : cases) {
        uuids.push_back(text(uuid(static_cast<int>(uuids.size()))));
        nm_->activate(nm_->addProfile(QString::fromStdString(c.id), QStringLiteral("gsm"),
                                      QString::fromStdString(uuids.back())));
    }
    NmRemoteAccess ras(QDBusConnection::systemBus());

    EXPECT_EQ(enumEntries(ras).names.size(), std::size(cases));
    const std::vector<std::string> entries = ras.entryIdentities();
    ASSERT_EQ(entries.size(), std::size(cases));
    const std::vector<std::string> identities = identitiesOf(ras, enumConnections(ras));
    ASSERT_EQ(identities.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].label);
        EXPECT_NE(entries[i], platform::kUnlistedIdentity);
        EXPECT_EQ(identities[i], cases[i].whole ? entries[i] : platform::kUnlistedIdentity);
    }
}

// Every change of a Remote Access connection is told at once, its end included, so that it is
// judged, or a hang-up seen done, without waiting for a tick. Other connections are never told.
TEST_F(NmRemoteAccessTest, EveryChangeOfARemoteAccessConnectionIsTold) {
    nm_->addEthernetDevice();
    const QString home = nm_->addProfile(QStringLiteral("Home"), QStringLiteral("gsm"), uuid(1));
    const QString wifi =
        nm_->addProfile(QStringLiteral("Casa Wi-Fi"), QStringLiteral("802-11-wireless"));
    NmRemoteAccess ras(QDBusConnection::systemBus());
    int told = 0;
    ras.RasConnectionNotification([&told] { ++told; });
    const auto tells = [&told](const std::function<void()>& change) {
        settle();
        told = 0;
        change();
        settle();
        return told > 0;
    };

    QString homeActive;
    QString wifiActive;
    EXPECT_TRUE(tells([&] { homeActive = nm_->activate(home); })) << "made";
    EXPECT_FALSE(tells([&] {
        nm_->setActiveProperty(homeActive, QStringLiteral("State"),
                               QVariant::fromValue(quint32{3}));
    })) << "state";
    EXPECT_TRUE(tells([&] {
        nm_->setActiveProperty(homeActive, QStringLiteral("Id"), QStringLiteral("Altro"));
    })) << "renamed";
    EXPECT_TRUE(tells([&] { nm_->setActiveProperty(homeActive, QStringLiteral("Uuid"), uuid(2)); }))
        << "other profile";
    EXPECT_FALSE(tells([&] { wifiActive = nm_->activate(wifi); })) << "Wi-Fi made";
    EXPECT_FALSE(tells([&] { nm_->deactivate(wifiActive); })) << "Wi-Fi ended";
    EXPECT_TRUE(tells([&] { nm_->deactivate(homeActive); })) << "ended";
}

// A profile the service does not describe in time may be an authorized one: the phonebook fails
// rather than come back without it, so that a snapshot is never a shorter list.
TEST_F(NmRemoteAccessTest, APhonebookWithAProfileReadTooSlowlyFails) {
    nm_->addProfile(QStringLiteral("Casa"));
    const QString slow = nm_->addProfile(QStringLiteral("Ufficio"));
    nm_->addProfile(QStringLiteral("Tunnel"), QStringLiteral("vpn"));
    nm_->delaySettings(slow, milliseconds(600));
    NmRemoteAccess ras(QDBusConnection::systemBus(), {milliseconds(200), milliseconds(0)});

    const Phonebook phonebook = enumEntries(ras);
    EXPECT_EQ(phonebook.result, platform::kRasServiceUnavailable);
    EXPECT_TRUE(phonebook.names.empty());
    EXPECT_TRUE(ras.entryIdentities().empty());

    waitForService();
    nm_->delaySettings(slow, milliseconds(0));
    EXPECT_EQ(enumEntries(ras).names, (std::vector<std::string>{"Casa", "Ufficio", "Tunnel"}));
}

// A connection whose properties do not come in time is listed with nothing known of it, and the
// listing is blind. While reads are paused it stays so without asking; once they resume it is
// read again, and the listing sees.
TEST_F(NmRemoteAccessTest, AConnectionReadTooSlowlyBlindsTheListingUntilItIsRead) {
    nm_->addEthernetDevice();
    const QString home =
        nm_->activate(nm_->addProfile(QStringLiteral("Home"), QStringLiteral("gsm"), uuid(1)));
    nm_->delayReads(home, milliseconds(600));
    NmRemoteAccess paused(QDBusConnection::systemBus(), {milliseconds(200), hours(1)});
    NmRemoteAccess resuming(QDBusConnection::systemBus(), {milliseconds(200), milliseconds(0)});

    for (NmRemoteAccess* ras : {&paused, &resuming}) {
        const Connections slow = enumConnections(*ras);
        EXPECT_EQ(slow.result, platform::kRasSuccess);
        EXPECT_EQ(namesOf(slow), std::vector<std::string>{""});
        EXPECT_EQ(identitiesOf(*ras, slow), std::vector<std::string>{platform::kUnlistedIdentity});
        EXPECT_EQ(ras->blindSpot(), platform::kRasServiceUnavailable);
        waitForService();
    }
    nm_->delayReads(home, milliseconds(0));

    EXPECT_EQ(namesOf(enumConnections(paused)), std::vector<std::string>{""});
    EXPECT_EQ(paused.blindSpot(), platform::kRasServiceUnavailable);
    const Connections read = enumConnections(resuming);
    EXPECT_EQ(namesOf(read), std::vector<std::string>{"Home"});
    EXPECT_EQ(identitiesOf(resuming, read), entryIdentities(resuming));
    EXPECT_EQ(resuming.blindSpot(), platform::kRasSuccess);
}

// Reads paused by a slow connection do not hold back hang-ups: each goes out with what the
// mirror knows, the slow connection's own included, and waits for the service's answer.
TEST_F(NmRemoteAccessTest, HangUpsGoOutWhileReadsArePaused) {
    nm_->addEthernetDevice();
    const QString home = nm_->activate(nm_->addProfile(QStringLiteral("Home")));
    const QString slow = nm_->activate(nm_->addProfile(QStringLiteral("Lento")));
    nm_->delayReads(slow, milliseconds(600));
    NmRemoteAccess ras(QDBusConnection::systemBus(), {milliseconds(200), hours(1)});
    const Connections listed = enumConnections(ras);
    ASSERT_EQ(namesOf(listed), (std::vector<std::string>{"Home", ""}));
    ASSERT_EQ(ras.blindSpot(), platform::kRasServiceUnavailable);

    EXPECT_EQ(ras.RasHangUpA(listed.active[0].handle), platform::kRasSuccess);
    EXPECT_EQ(ras.RasHangUpA(listed.active[1].handle), platform::kRasSuccess);

    EXPECT_EQ(nm_->deactivateCalls(), (QStringList{home, slow}));
    EXPECT_TRUE(nm_->activeConnections().isEmpty());
}

// A deactivation the service does not answer in time was asked all the same, and the listing is
// blind. It waits in the service's queue, so it is not sent again until the service has answered
// something since; then it is, and a refusal is told as such.
TEST_F(NmRemoteAccessTest, ATimedOutDeactivationIsAskedAgainOnlyOnceTheServiceAnswers) {
    nm_->addEthernetDevice();
    const QString homeActive = nm_->activate(nm_->addProfile(QStringLiteral("Home")));
    nm_->refuseDeactivation();
    NmRemoteAccess ras(QDBusConnection::systemBus(), {.callTimeout = milliseconds(200),
                                                      .hungServicePause = milliseconds(0),
                                                      .hangUpTimeout = milliseconds(300)});
    const Connections listed = enumConnections(ras);
    ASSERT_EQ(namesOf(listed), std::vector<std::string>{"Home"});
    const platform::RasHandle home = listed.active[0].handle;

    StoppedProcess service(servicePid());
    EXPECT_EQ(ras.RasHangUpA(home), platform::kRasSuccess);
    EXPECT_EQ(ras.RasHangUpA(home), platform::kRasSuccess);
    EXPECT_EQ(namesOf(enumConnections(ras)), std::vector<std::string>{"Home"});
    EXPECT_EQ(ras.blindSpot(), platform::kRasServiceUnavailable);
    service.resume();
    waitForService();
    EXPECT_EQ(nm_->deactivateCalls(), QStringList{homeActive});

    EXPECT_EQ(namesOf(enumConnections(ras)), std::vector<std::string>{"Home"});
    EXPECT_EQ(ras.blindSpot(), platform::kRasSuccess);
    EXPECT_EQ(ras.RasHangUpA(home), platform::kRasAccessDenied);
    EXPECT_EQ(nm_->deactivateCalls(), (QStringList{homeActive, homeActive}));
}

}  // namespace

namespace {

using NetworkManagerMockSettings = NetworkManagerMock::Settings;
using nm_profiles::setting;

// A profile of that type as nm_profiles makes it, with changes on top.
NetworkManagerMockSettings profileWith(const QString& type, const QString& id,
                                       const NetworkManagerMockSettings& changes = {},
                                       const QStringList& removed = {}) {
    NetworkManagerMockSettings settings = nm_profiles::profile(type, id, uuid(1));
    for (auto section = changes.cbegin(); section != changes.cend(); ++section) {
        for (auto value = section->cbegin(); value != section->cend(); ++value)
            settings[section.key()][value.key()] = value.value();
    }
    for (const QString& place : removed) {
        const QStringList parts = place.split(u'.');
        if (parts.size() == 1) {
            settings.remove(parts[0]);
        } else {
            settings[parts[0]].remove(parts[1]);
        }
    }
    return settings;
}

const QString kGsm = QStringLiteral("gsm");

// What each entry dials reads the same in the phonebook and for its connection; text a profile
// could use to break a line or reorder what is shown is replaced, and a long one cut.
TEST_F(NmRemoteAccessTest, EachEntryAndConnectionShowsWhatItDials) {
    const QString ellipsis = QString(QChar(0x2026));
    const struct {
        const char* label;
        NetworkManagerMockSettings settings;
        QString dial;
    } cases[] = {
        {"gsm", profileWith(kGsm, "a"), "*99# (APN web.example)"},
        {"gsm number", profileWith(kGsm, "b", {}, {"gsm.apn"}), "*99#"},
        {"gsm APN", profileWith(kGsm, "c", {}, {"gsm.number"}), "APN web.example"},
        {"gsm number of another type",
         profileWith(kGsm, "d", setting(kGsm, "number", QVariant::fromValue(qint32{99}))),
         "APN web.example"},
        {"gsm without its section", profileWith(kGsm, "e", {}, {"gsm"}), ""},
        {"cdma", profileWith("cdma", "f"), "#777"},
        {"pppoe", profileWith("pppoe", "g"), "isp via eth0"},
        {"pppoe on its interface", profileWith("pppoe", "h", {}, {"pppoe.parent"}),
         "isp via ttyUSB0"},
        {"adsl", profileWith("adsl", "i"), "pppoa 8/35"},
        {"bluetooth dial-up", profileWith("bluetooth", "j"),
         "*99# (APN web.example) via 00:11:22:33:44:AA"},
        {"bluetooth network", profileWith("bluetooth", "k", {}, {"gsm"}), "00:11:22:33:44:AA"},
        {"openvpn", profileWith("vpn", "l"), "vpn.example.com"},
        {"vpn gateway",
         profileWith(
             "vpn", "m",
             setting("vpn", "data",
                     nm_profiles::variant(nm_profiles::StringMap{{"gateway", "gw.example.org"}}))),
         "gw.example.org"},
        {"wireguard",
         profileWith("wireguard", "n",
                     setting("wireguard", "peers",
                             nm_profiles::variant(nm_profiles::Peers{
                                 nm_profiles::peer("a2V5MQ==", "wg.example.com:51820"),
                                 nm_profiles::peer("a2V5Mg==", "[2001:db8::1]:51820")}))),
         "wg.example.com:51820, [2001:db8::1]:51820"},
        {"control and direction characters",
         profileWith(kGsm, "o",
                     setting(kGsm, "number",
                             QString::fromUtf8("0900\n666\xE2\x80\xAE"
                                               "666\t")),
                     {"gsm.apn"}),
         QString::fromUtf8("0900\xEF\xBF\xBD"
                           "666\xEF\xBF\xBD"
                           "666\xEF\xBF\xBD")},
        {"huge",
         profileWith(kGsm, "p", setting(kGsm, "number", QString(100000, u'9')), {"gsm.apn"}),
         QString(99, u'9') + ellipsis},
        {"beyond the first plane, cut whole",
         profileWith(kGsm, "q",
                     setting(kGsm, "number", QString::fromUtf8("\xF0\x9F\x93\x9E").repeated(150)),
                     {"gsm.apn"}),
         QString::fromUtf8("\xF0\x9F\x93\x9E").repeated(99) + ellipsis},
    };
    nm_->addEthernetDevice();
    std::vector<std::string> expected;
    for (auto& c : cases) {
        c.settings[QStringLiteral("connection")][QStringLiteral("uuid")] =
            uuid(static_cast<int>(expected.size()));
        nm_->activate(nm_->addProfile(c.settings));
        expected.push_back(c.dial.toStdString());
    }
    NmRemoteAccess ras(QDBusConnection::systemBus());

    ASSERT_EQ(enumEntries(ras).names.size(), std::size(cases));
    const std::vector<std::string> dials = ras.entryDials();
    const Connections listed = enumConnections(ras);
    ASSERT_EQ(dials.size(), std::size(cases));
    ASSERT_EQ(listed.active.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].label);
        EXPECT_EQ(dials[i], expected[i]);
        EXPECT_EQ(ras.connectionDial(listed.active[i].handle), expected[i]);
    }
}

// A connection's dial is its profile's as it stands now.
TEST_F(NmRemoteAccessTest, AConnectionsDialFollowsItsProfile) {
    nm_->addEthernetDevice();
    const QString casa = nm_->addProfile(profileWith(kGsm, "Casa"));
    nm_->activate(casa);
    NmRemoteAccess ras(QDBusConnection::systemBus());
    ras.RasConnectionNotification([] {});
    const Connections listed = enumConnections(ras);
    ASSERT_EQ(listed.active.size(), 1u);
    ASSERT_EQ(ras.connectionDial(listed.active[0].handle), "*99# (APN web.example)");

    nm_->updateProfile(casa, {{kGsm,
                               {{QStringLiteral("number"), QStringLiteral("0900666666")},
                                {QStringLiteral("apn"), QStringLiteral("premium.example")}}}});
    settle();
    EXPECT_EQ(ras.connectionDial(enumConnections(ras).active.at(0).handle),
              "0900666666 (APN premium.example)");
    EXPECT_EQ(ras.connectionDial(listed.active[0].handle + 1), "");
}

// An identity is 64 hexadecimal digits whatever the profile holds, the same at every reading of
// the same settings, and another for any other: a setting of another D-Bus type, a huge one, an
// empty one where the profile had none, or a dictionary with one entry more.
TEST_F(NmRemoteAccessTest, AnIdentityIsBoundedDeterministicAndTellsEverySettingApart) {
    const QString huge(1 << 20, u'9');
    const struct {
        const char* label;
        NetworkManagerMockSettings settings;
    } cases[] = {
        {"gsm", profileWith(kGsm, "a")},
        {"number as a number",
         profileWith(kGsm, "a", setting(kGsm, "number", QVariant::fromValue(qint32{99})))},
        {"number as bytes", profileWith(kGsm, "a", setting(kGsm, "number", QByteArray("*99#")))},
        {"number as a list", profileWith(kGsm, "a", setting(kGsm, "number", QStringList{"*99#"}))},
        {"huge number", profileWith(kGsm, "a", setting(kGsm, "number", huge))},
        {"huge number and one more digit",
         profileWith(kGsm, "a", setting(kGsm, "number", huge + u'9'))},
        {"no number", profileWith(kGsm, "a", {}, {"gsm.number"})},
        {"empty number", profileWith(kGsm, "a", setting(kGsm, "number", QString()))},
        {"no gsm section", profileWith(kGsm, "a", {}, {"gsm"})},
        {"number moved to the APN",
         profileWith(kGsm, "a", {{kGsm, {{"number", ""}, {"apn", "*99#web.example"}}}})},
        {"vpn", profileWith("vpn", "a")},
        {"vpn data with one entry more",
         profileWith("vpn", "a", setting("vpn", "data", nm_profiles::variant([] {
                                             auto data =
                                                 nm_profiles::openvpnData("vpn.example.com");
                                             data["ta"] = "/etc/openvpn/ta.key";
                                             return data;
                                         }())))},
        {"vpn data of another type",
         profileWith("vpn", "a", setting("vpn", "data", QStringList{"remote", "vpn.example.com"}))},
    };
    std::vector<std::string> first;
    {
        std::vector<QString> paths;
        for (const auto& c : cases) paths.push_back(nm_->addProfile(c.settings));
        NmRemoteAccess ras(QDBusConnection::systemBus());
        first = entryIdentities(ras);
        EXPECT_EQ(entryIdentities(ras), first);
    }
    ASSERT_EQ(first.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].label);
        EXPECT_EQ(first[i].size(), 64u);
        EXPECT_EQ(first[i].find_first_not_of("0123456789abcdef"), std::string::npos);
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(first[i], first[j]) << "the same as " << cases[j].label;
    }
}

// The order of a WireGuard profile's peers does not change where they are.
TEST_F(NmRemoteAccessTest, TheOrderOfThePeersDoesNotCount) {
    const QVariantMap one = nm_profiles::peer("a2V5MQ==", "wg.example.com:51820");
    const QVariantMap two = nm_profiles::peer("a2V5Mg==", "wg2.example.com:51820");
    const QString tunnel = nm_->addProfile(profileWith(
        "wireguard", "Tunnel",
        setting("wireguard", "peers", nm_profiles::variant(nm_profiles::Peers{one, two}))));
    NmRemoteAccess ras(QDBusConnection::systemBus());
    const std::vector<std::string> before = entryIdentities(ras);

    nm_->updateProfile(
        tunnel, setting("wireguard", "peers", nm_profiles::variant(nm_profiles::Peers{two, one})));
    EXPECT_EQ(entryIdentities(ras), before);
    nm_->updateProfile(
        tunnel, setting("wireguard", "peers", nm_profiles::variant(nm_profiles::Peers{two})));
    EXPECT_NE(entryIdentities(ras), before);
}

// A Remote Access profile added, or updated to dial elsewhere, is told; a harmless update, a
// removal, and other profiles are not.
TEST_F(NmRemoteAccessTest, AProfileAddedOrChangedIsTold) {
    const QString casa = nm_->addProfile(profileWith(kGsm, "Casa"));
    NmRemoteAccess ras(QDBusConnection::systemBus());
    ASSERT_EQ(enumEntries(ras).names, std::vector<std::string>{"Casa"});
    int told = 0;
    ras.onEntriesChanged([&told] { ++told; });
    const auto tells = [&told](const std::function<void()>& change) {
        settle();
        told = 0;
        change();
        settle();
        return told > 0;
    };

    EXPECT_FALSE(tells([&] {
        nm_->updateProfile(casa,
                           setting("connection", "timestamp", QVariant::fromValue(quint64{7})));
    })) << "timestamp";
    EXPECT_FALSE(tells([&] { nm_->updateProfile(casa, setting(kGsm, "password", "altra")); }))
        << "secret";
    EXPECT_TRUE(tells([&] { nm_->updateProfile(casa, setting(kGsm, "number", "0900666666")); }))
        << "number";
    EXPECT_FALSE(tells([&] { nm_->updateProfile(casa, setting(kGsm, "number", "0900666666")); }))
        << "the same number again";
    QString wifi;
    EXPECT_FALSE(tells([&] {
        wifi = nm_->addProfile(QStringLiteral("Casa Wi-Fi"), QStringLiteral("802-11-wireless"));
    })) << "Wi-Fi added";
    EXPECT_FALSE(tells([&] { nm_->updateProfile(wifi, setting("connection", "zone", "home")); }))
        << "Wi-Fi updated";
    QString other;
    EXPECT_TRUE(tells([&] { other = nm_->addProfile(profileWith("vpn", "Casa", {}, {})); }))
        << "added under an authorized name";
    EXPECT_FALSE(tells([&] {
        QDBusMessage request = QDBusMessage::createMethodCall(
            platform::linux_backend::nm::kService, other,
            platform::linux_backend::nm::kProfileInterface, QStringLiteral("Delete"));
        QDBusConnection::systemBus().call(request);
    })) << "removed";
}

// A profile that does not describe itself in time after an update leaves its connection without
// an identity, and the listing blind, until it does.
TEST_F(NmRemoteAccessTest, AProfileReadTooSlowlyAfterAnUpdateBlindsTheListingUntilItIsRead) {
    nm_->addEthernetDevice();
    const QString casa = nm_->addProfile(profileWith(kGsm, "Casa"));
    nm_->activate(casa);
    NmRemoteAccess ras(QDBusConnection::systemBus(), {milliseconds(200), milliseconds(0)});
    ras.RasConnectionNotification([] {});
    const std::vector<std::string> entries = entryIdentities(ras);
    ASSERT_EQ(identitiesOf(ras, enumConnections(ras)), entries);

    nm_->delaySettings(casa, milliseconds(600));
    nm_->updateProfile(casa, setting("connection", "timestamp", QVariant::fromValue(quint64{7})));
    settle();
    waitForService();
    const Connections slow = enumConnections(ras);
    EXPECT_EQ(identitiesOf(ras, slow), std::vector<std::string>{platform::kUnlistedIdentity});
    EXPECT_EQ(ras.blindSpot(), platform::kRasServiceUnavailable);
    waitForService();

    nm_->delaySettings(casa, milliseconds(0));
    EXPECT_EQ(identitiesOf(ras, enumConnections(ras)), entries);
    EXPECT_EQ(ras.blindSpot(), platform::kRasSuccess);
    EXPECT_EQ(nm_->profileCalls(casa, QStringLiteral("GetSecrets")), 0);
}

}  // namespace
