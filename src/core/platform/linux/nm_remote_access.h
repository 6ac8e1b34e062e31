// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/mm_bearer_dial.h"
#include "platform/linux/pppd_starter.h"
#include "platform/ras.h"
#include "platform/ras_records.h"

namespace platform::linux_backend {

// The Remote Access service as NetworkManager provides it over D-Bus. Only Remote Access
// profiles count: connection types gsm, cdma, pppoe, adsl, bluetooth, vpn and wireguard. The
// phonebook is those profiles (their id, in NetworkManager's order, each with its dial identity
// and readable dial: NmDialIdentity, NmReadableDial); the active connections are those of its
// ActiveConnections whose Type is one of them (each with its Id, and the dial identity of its
// profile as the profile stands now); a hang-up deactivates one of them. Ethernet, Wi-Fi,
// bridges, veth, tun and the like are never listed, judged or hung up.
//
// A connection is told apart from another of the same name by its profile's UUID and what the
// profile dials, so neither a profile made after the snapshot under an authorized name nor an
// authorized profile updated to dial elsewhere is taken for the authorized one. A connection
// whose profile cannot be told (its Uuid, Id or Connection unreadable, a profile whose UUID is not
// the connection's, or an Id longer than a record holds, which would be taken for any other with
// the same first 256 bytes) has the identity kUnlistedIdentity, which no entry has.
//
// The active connections are mirrored: read whole once, then kept current from NetworkManager's
// own change signals (the manager's ActiveConnections, and each active connection's properties),
// so that listing them costs no round trip while nothing changes, and a name in the mirror is
// never older than the service's last word on it. Everything is read afresh when the service's
// owner changes, and the list again when a signal cannot be matched; a connection whose
// properties could not be read is read again at each listing. A connection that appears, is
// renamed, changes profile or ends is reported at once, and so is every change of the service's
// owner (a restart, or the service leaving the bus or coming on it), whose signals in between
// may be lost. Every change is told while the mirror is current and whole, or while no service
// is on the bus; not while a read is unanswered.
//
// The profiles behind them are mirrored too, each read (GetSettings, which never gives secrets)
// with the connection, whenever that is read, and again when the service says it was added or
// updated (Settings.NewConnection, Settings.Connection.Updated), or forgotten when removed: a
// profile updated to dial elsewhere changes its connection's identity at once, which is reported
// as a change of the connection, and a Remote Access profile added or updated to another
// identity is told to onEntriesChanged. The phonebook itself is always read afresh, and the
// mirror takes in the profiles it does not hold yet from it.
//
// Every call blocks without running an event loop. A read gives up after callTimeout; once one
// has timed out, reads are paused for hungServicePause and fail at once, so a hung service costs
// the window at most one timeout now and then. Meanwhile the mirror is still listed as it stands
// and hang-ups still go out, but the listing is blind (blindSpot) until the service has
// answered a read of its list again, and as long as any listed connection, or the profile behind
// it, could not be read. A deactivation is waited for longer (hangUpTimeout); one that times out
// counts as asked, and is not sent again before the service has answered anything, for it still
// waits in its queue. One the service accepted is not sent again while the connection goes down.
class NmRemoteAccess final : public QObject, public RemoteAccess {
    Q_OBJECT
  public:
    // Answered when NetworkManager cannot be asked or its answer cannot be read.
    static constexpr std::uint32_t kServiceUnavailable = kRasServiceUnavailable;

    struct Timing {
        std::chrono::milliseconds callTimeout{1000};
        std::chrono::milliseconds hungServicePause{5000};
        // A deactivation may take the service a while (polkit, taking a link down), and waiting
        // for it is the only way to learn that it was refused.
        std::chrono::milliseconds hangUpTimeout{3000};
    };

    explicit NmRemoteAccess(QDBusConnection bus);
    NmRemoteAccess(QDBusConnection bus, Timing timing);

    // The pppds NetworkManager starts for connections of its own, so that a pppd backend beside
    // this one leaves them to it.
    static PppdStarter pppdStarter();

    // Whether a connection of this type is a Remote Access connection.
    static bool isRemoteAccessType(const QString& type);

    RemoteAccessDescription description() const override;
    std::uint32_t RasEnumEntriesA(const char* reserved, const char* phonebook,
                                  RasEntryNameA* entries, std::uint32_t* sizeInBytes,
                                  std::uint32_t* entryCount) override;
    std::uint32_t RasEnumConnectionsA(RasConnA* connections, std::uint32_t* sizeInBytes,
                                      std::uint32_t* connectionCount) override;
    std::uint32_t RasHangUpA(RasHandle connection) override;
    void RasConnectionNotification(std::function<void()> changed) override;
    bool tellsEveryChange() override;
    std::uint32_t blindSpot() override;
    std::vector<std::string> entryIdentities() override;
    std::string connectionIdentity(RasHandle connection) override;
    std::vector<std::string> entryDials() override;
    std::string connectionDial(RasHandle connection) override;
    void onEntriesChanged(std::function<void()> changed) override;

    // What the modem connections of the last RasEnumConnectionsA dial, each as its profile asks
    // for it: a modem's data bearer that dials one of them is NetworkManager's own.
    std::vector<MmBearerDial> connectionBearerDials() const;
    // Reads the active connections and their profiles afresh, as the change signals on their
    // way may not have been taken in yet.
    void readConnectionsAgain();

  private Q_SLOTS:
    void managerChanged(const QString& interface, const QVariantMap& changed,
                        const QStringList& invalidated);
    void activeChanged(const QString& interface, const QVariantMap& changed,
                       const QStringList& invalidated, const QDBusMessage& message);
    void ownerChanged();
    void profileAdded(const QDBusObjectPath& path);
    void profileRemoved(const QDBusObjectPath& path);
    void profileUpdated(const QDBusMessage& message);

  private:
    // A Remote Access profile with a usable UUID, as GetSettings describes it.
    struct Profile {
        std::string name;
        std::string uuid;
        std::string identity;
        std::string dial;
        std::optional<MmBearerDial> bearerDial;
    };

    // A profile as the mirror holds it: what it was last read as, and whether the service
    // answered its last read. One that never answered has no identity.
    struct MirroredProfile {
        Profile profile{};
        bool answered = false;
    };

    // An active connection as the mirror holds it. One whose properties could not be read has
    // an empty name and no identity, which nothing authorizes, and counts as Remote Access.
    struct Active {
        QString path{};
        RasHandle handle = 0;
        std::string name{};
        std::string identity{kUnlistedIdentity};
        QString profilePath{};              // its Connection
        std::optional<std::string> uuid{};  // its Uuid, when usable
        bool remoteAccess = true;
        bool answered = false;  // the service answered its last read
        // How many answers the service had given when a deactivation of this connection timed
        // out: while it has given no other, the request still waits in its queue.
        std::optional<std::uint64_t> deactivationTimedOutAt{};
        // When the service last accepted a deactivation of this connection: it is on its way
        // down, and is asked again only if it is still there hangUpTimeout later.
        std::optional<std::chrono::steady_clock::time_point> deactivationAcceptedAt{};
    };

    std::optional<std::vector<Profile>> profiles();
    static std::optional<Profile> profileIn(const QDBusMessage& settings);
    bool readProfile(const QString& path);
    void readProfilesOfConnections();
    const MirroredProfile* profileOf(const Active& active) const;
    void identify(Active& active) const;
    void identifyAll();
    void tellEntriesChanged();
    void tellEntriesChangedLater();

    bool readList();
    void follow(const std::vector<QString>& paths);
    void read(Active& active);
    void forgetMirror();
    void reportChanges(const std::vector<Active>& before);
    std::vector<Active>::iterator listed(RasHandle handle);

    QDBusMessage query(const QDBusMessage& message);
    QDBusMessage call(const QDBusMessage& message, std::chrono::milliseconds timeout);
    bool readsPaused() const;

    QDBusConnection bus_;
    Timing timing_;
    std::chrono::steady_clock::time_point readsPausedUntil_{};
    std::uint64_t answers_ = 0;
    QDBusServiceWatcher ownerWatch_;
    std::function<void()> changed_;
    std::function<void()> entriesChanged_;
    std::vector<std::string> entryIdentities_;  // of the last RasEnumEntriesA
    std::vector<std::string> entryDials_;       // of the last RasEnumEntriesA
    std::uint32_t blindSpot_ = kRasSuccess;     // of the last RasEnumConnectionsA

    // The mirror, in the service's order, of one NetworkManager instance: its unique bus name.
    // A restarted service numbers its active connections afresh, so a new owner ends them all.
    // Current while the service has answered a read of its list since its last timeout.
    bool mirrored_ = false;
    bool current_ = false;
    QString owner_;
    std::vector<Active> active_;
    RasHandle lastHandle_ = 0;
    // The profiles behind connections, by path, of the same instance: Remote Access ones with a
    // usable UUID, and those whose last read was not answered.
    std::map<QString, MirroredProfile> profiles_;
};

}  // namespace platform::linux_backend
