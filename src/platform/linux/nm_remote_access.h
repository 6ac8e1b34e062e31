#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/ras.h"
#include "platform/ras_records.h"

namespace platform::linux_backend {

// The Remote Access service as NetworkManager provides it over D-Bus: the phonebook is the
// connection profiles (their id, in NetworkManager's order), the active connections are its
// ActiveConnections (each with its Id), and a hang-up deactivates one of them.
//
// Every call blocks without running an event loop and gives up after a short timeout. Once a call
// has timed out the service counts as hung for a while, and calls fail at once instead of each
// waiting out its own timeout, so a hung service costs the window at most one timeout now and then.
//
// An active connection is its object path on one NetworkManager instance, which never gives a path
// to another connection while it runs. Its handle and its name are fixed when it is first seen:
// the name is the one it was connected under, as a profile renamed meanwhile does not make it
// another connection.
//
// Round trips: an enumeration of the active connections is one Properties.Get of ActiveConnections,
// plus one Properties.Get of Id for each connection not seen before; the phonebook is one
// ListConnections plus one GetSettings per profile; a hang-up is one DeactivateConnection.
class NmRemoteAccess : public RemoteAccess {
  public:
    // Answered when NetworkManager cannot be asked or its answer cannot be read.
    static constexpr std::uint32_t kServiceUnavailable = 711;

    struct Timing {
        std::chrono::milliseconds callTimeout{1000};
        std::chrono::milliseconds hungServicePause{5000};
    };

    explicit NmRemoteAccess(QDBusConnection bus);
    NmRemoteAccess(QDBusConnection bus, Timing timing);

    std::uint32_t RasEnumEntriesA(const char* reserved, const char* phonebook,
                                  RasEntryNameA* entries, std::uint32_t* sizeInBytes,
                                  std::uint32_t* entryCount) override;
    std::uint32_t RasEnumConnectionsA(RasConnA* connections, std::uint32_t* sizeInBytes,
                                      std::uint32_t* connectionCount) override;
    std::uint32_t RasHangUpA(RasHandle connection) override;

  private:
    std::optional<std::vector<std::string>> profileNames();
    std::optional<std::vector<ActiveConnection>> activeConnections();
    std::optional<std::string> profileName(const QString& profilePath);
    std::optional<ActiveConnection> activeConnection(const QString& activePath);
    void forgetEndedConnections(const std::vector<QString>& activePaths);

    std::optional<QDBusMessage> call(QDBusMessage message);
    std::optional<QDBusMessage> getProperty(const QString& service, const QString& path,
                                            const QString& interface, const QString& name);

    QDBusConnection bus_;
    Timing timing_;
    std::chrono::steady_clock::time_point hungUntil_{};

    // The active connections seen, by path, on one NetworkManager instance: its unique bus name.
    // A restarted service numbers its active connections afresh, so a new owner ends them all.
    QString owner_;
    std::map<QString, ActiveConnection> known_;
    RasHandle lastHandle_ = 0;
};

}  // namespace platform::linux_backend
