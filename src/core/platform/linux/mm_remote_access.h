// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/linux/mm_bearer_dial.h"
#include "platform/ras.h"

namespace platform::linux_backend {

// What a modem does on its own through ModemManager, as Remote Access connections: every paid
// thing a program of the desktop session may ask of ModemManager without pppd or NetworkManager.
//   - a connected data bearer, named by its APN (its number where it has none), that no
//     NetworkManager connection uses: its identity is kUnlistedIdentity, which no entry has, so
//     it is never authorized; a hang-up disconnects it (Bearer.Disconnect). A bearer that dials
//     what an active NetworkManager connection's profile dials (MmBearerDial) is that
//     connection's own and left out, judged as that connection;
//   - an outgoing voice call that has not ended, named by its number as the modem reports it and
//     judged by that name alone, exactly as an entry's name is; a hang-up hangs it up
//     (Call.Hangup), before it is answered when the check comes as ModemManager adds it;
//   - an SMS being sent (one to submit, not yet sent), named by its number and judged the same;
//     a hang-up deletes it (Messaging.Delete), before it is sent when the check comes as
//     ModemManager adds it. One already sent when it is first read after the start, which the
//     guard could not stop, is listed once, in one listing, to be judged and told as sent;
//   - a USSD session that is open (active, or waiting for the user's answer), which may subscribe
//     to a paid service: named "USSD", as ModemManager does not publish the code that opened it,
//     and judged by that name; a hang-up cancels it (Modem3gpp.Ussd.Cancel).
// What each dials, for people and the record, tells what it is and the modem, by its maker, model
// and path ("SMS sul modem Quectel EC25 (/org/freedesktop/ModemManager1/Modem/0)"). A number or
// APN longer than a record holds has the identity kUnlistedIdentity. It has no
// phonebook of its own: the entries are NetworkManager's and pppd's.
//
// ModemManager's objects are mirrored: read whole (its ObjectManager's modems, then each
// modem's bearers, calls and messages) at the first listing, and again at the first listing after
// any of its signals (InterfacesAdded or -Removed, PropertiesChanged of any of its objects,
// Voice.CallAdded or -Deleted, Messaging.Added or -Deleted) or a change of its owner, each of
// which is reported at once. An object removed and made again under the same path is another
// connection, with another handle. Every call blocks without running an event loop and gives up
// after callTimeout, a hang-up after hangUpTimeout; once a read has timed out, reads fail at once
// for hungServicePause, while hang-ups still go out. A listing that could not read everything
// keeps what it last read and is blind (blindSpot) until a read succeeds. Without ModemManager on
// the bus there is nothing to list.
class MmRemoteAccess final : public QObject, public RemoteAccess {
    Q_OBJECT
  public:
    struct Timing {
        std::chrono::milliseconds callTimeout{1000};
        std::chrono::milliseconds hungServicePause{5000};
        std::chrono::milliseconds hangUpTimeout{3000};
    };

    // Whether a bearer that dials this is one of NetworkManager's active connections.
    using NetworkManagersDial = std::function<bool(const MmBearerDial&)>;

    explicit MmRemoteAccess(QDBusConnection bus, NetworkManagersDial networkManagers = {});
    MmRemoteAccess(QDBusConnection bus, NetworkManagersDial networkManagers, Timing timing);

    // Whether ModemManager owns its name on the bus.
    static bool runsOn(const QDBusConnection& bus);

    // Tells, after each whole read that found other ports than the last, the device nodes of the
    // ports the modems list (all but their network interfaces): whoever holds one open besides
    // ModemManager may dial through it.
    using PortsRead = std::function<void(std::vector<std::filesystem::path> nodes)>;
    void onPortsRead(PortsRead told) { portsRead_ = std::move(told); }

    // "ModemManager"; it guards all the same when the phonebook is empty, as its connections
    // need no entry to be refused.
    RemoteAccessDescription description() const override;

    std::uint32_t RasEnumEntriesA(const char* reserved, const char* phonebook,
                                  RasEntryNameA* entries, std::uint32_t* sizeInBytes,
                                  std::uint32_t* entryCount) override;
    std::uint32_t RasEnumConnectionsA(RasConnA* connections, std::uint32_t* sizeInBytes,
                                      std::uint32_t* connectionCount) override;
    std::uint32_t RasHangUpA(RasHandle connection) override;
    void RasConnectionNotification(std::function<void()> changed) override;
    // Every change is told while the last listing read everything and reads are not paused.
    bool tellsEveryChange() override {
        return blindSpot_ == kRasSuccess && std::chrono::steady_clock::now() >= readsPausedUntil_;
    }
    std::uint32_t blindSpot() override { return blindSpot_; }
    std::string connectionIdentity(RasHandle connection) override;
    std::string connectionDial(RasHandle connection) override;

  private Q_SLOTS:
    void objectsChanged(const QDBusMessage& message);
    void ownerChanged();

  private:
    enum class Kind { Bearer, Call, Message, Ussd };

    // One thing of a modem that costs, as the last read found it.
    struct Link {
        Kind kind = Kind::Bearer;
        QString path;   // the bearer's, call's or message's; the modem's for its USSD session
        QString modem;  // the modem's, which deletes a message
        std::string name;
        std::string identity;
        std::string dial;
        std::optional<MmBearerDial> bearer;  // what a bearer dials
        bool sent = false;                   // a message already sent
    };
    struct Listed {
        Link link;
        RasHandle handle = 0;
    };
    // A link is the same connection while its path has not been removed since and it keeps its
    // kind and name.
    using Key = std::tuple<QString, std::uint64_t, int, std::string>;

    std::optional<std::vector<Link>> readLinks();
    void tellPorts(std::vector<std::filesystem::path> nodes);
    bool readModem(const QString& modem, const QMap<QString, QVariantMap>& interfaces,
                   std::vector<Link>& links);
    std::optional<QVariantMap> properties(const QString& path, const QString& interface);
    // Each adds its object to `links` when it is one to list, and answers whether it was read.
    bool readBearer(const QString& modem, const QString& path, std::vector<Link>& links);
    bool readCall(const QString& modem, const QString& path, std::vector<Link>& links);
    bool readMessage(const QString& modem, const QString& path, std::vector<Link>& links);
    static void readUssd(const QString& modem, const QVariantMap& session,
                         std::vector<Link>& links);
    void list(std::vector<Link> links);
    Key keyOf(const Link& link) const;
    std::pair<QString, std::uint64_t> modemKeyOf(const Link& link) const;
    RasHandle newHandle(const std::map<Key, RasHandle>& given);
    const Listed* listed(RasHandle handle) const;
    bool isNetworkManagers(const Link& link) const;
    QDBusMessage read(const QDBusMessage& request);
    std::uint32_t ask(const QDBusMessage& request);
    void tell();

    QDBusConnection bus_;
    NetworkManagersDial networkManagers_;
    Timing timing_;
    QDBusServiceWatcher ownerWatch_;
    std::function<void()> changed_;
    PortsRead portsRead_;
    std::vector<std::filesystem::path> ports_;
    bool current_ = false;  // nothing has been signalled since the last full read
    std::chrono::steady_clock::time_point readsPausedUntil_{};
    std::uint32_t blindSpot_ = kRasSuccess;
    std::vector<Listed> listed_;
    std::map<Key, RasHandle> handles_;           // of the last listing
    std::map<QString, std::uint64_t> removals_;  // how often each path was removed
    // The modems of the last whole read, each as its path and how often it was removed: the
    // messages a modem holds already sent when it is first read (at the start, when it is plugged
    // in, when ModemManager starts again) are stored ones, none of this run's to judge.
    std::set<std::pair<QString, std::uint64_t>> modemsRead_;
    std::set<std::pair<QString, std::uint64_t>> modemsReading_;
    std::set<Key> sentSeen_;  // the messages read once as sent
    RasHandle lastHandle_ = 0;
};

}  // namespace platform::linux_backend
