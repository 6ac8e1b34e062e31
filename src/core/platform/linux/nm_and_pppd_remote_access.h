// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ras.h"
#include "platform/ras_records.h"
#include "platform/record_buffer.h"

namespace platform::linux_backend {

// Remote Access where NetworkManager runs: NetworkManager's connections, and beside them the
// pppds that NetworkManager did not start, which a user or a script may start by hand at any
// time. NetworkManager's side is a NetworkManager backend; the pppd side is a pppd backend that
// leaves NetworkManager's own pppds out, so that no connection is listed twice.
//
// The phonebook is NetworkManager's profiles, then the peers; the active connections are
// NetworkManager's, then pppd's, each under a handle of this service's own that stays the same
// while the connection is listed and never stands for the other side's. A side whose listing
// fails does not hide what the other one lists: the listing answers what could be listed, and
// the failing side's result is its blind spot. Either side's changes, of connections and of
// entries, are reported.
class NmAndPppdRemoteAccess final : public RemoteAccess {
  public:
    // Whether the pair bears the first side's name alone, or both ("NetworkManager e
    // ModemManager"), for a second side that guards what the first one's name does not say.
    enum class Naming { First, Both };

    NmAndPppdRemoteAccess(std::unique_ptr<RemoteAccess> networkManager,
                          std::unique_ptr<RemoteAccess> pppd, Naming naming = Naming::First);

    // NetworkManager's name and what it guards, as the pppds beside it are those any machine may
    // start; nothing to guard only where neither side has anything, for the reasons of both.
    RemoteAccessDescription description() const override;

    std::uint32_t RasEnumEntriesA(const char* reserved, const char* phonebook,
                                  RasEntryNameA* entries, std::uint32_t* sizeInBytes,
                                  std::uint32_t* entryCount) override;
    std::uint32_t RasEnumConnectionsA(RasConnA* connections, std::uint32_t* sizeInBytes,
                                      std::uint32_t* connectionCount) override;
    std::uint32_t RasHangUpA(RasHandle connection) override;
    void RasConnectionNotification(std::function<void()> changed) override;
    bool tellsEveryChange() override;
    std::uint32_t blindSpot() override { return blindSpot_; }
    std::vector<std::string> entryIdentities() override { return entryIdentities_; }
    std::string connectionIdentity(RasHandle connection) override;
    std::vector<std::string> entryDials() override { return entryDials_; }
    std::string connectionDial(RasHandle connection) override;
    void onEntriesChanged(std::function<void()> changed) override;

  private:
    static constexpr std::size_t kSides = 2;           // NetworkManager, then pppd
    using Source = std::pair<std::size_t, RasHandle>;  // a side and its own handle

    // The handles given out by one listing, both ways.
    struct Handles {
        std::map<Source, RasHandle> bySource;
        std::unordered_map<RasHandle, Source> byHandle;
    };
    struct Side {
        std::unique_ptr<RemoteAccess> service;
        RecordBuffer<RasEntryNameA> entries;
        RecordBuffer<RasConnA> connections;
    };

    // What one side's entries tell beside their names, each list as long as the names.
    struct Told {
        std::vector<std::string> identities;
        std::vector<std::string> dials;
    };

    std::uint32_t listEntries(std::size_t side, std::vector<std::string>& names, Told& told);
    std::uint32_t listConnections(std::size_t side, std::vector<ActiveConnection>& connections,
                                  Handles& handles);
    RasHandle newHandle(const Handles& given);

    std::array<Side, kSides> sides_;
    Naming naming_;
    std::vector<std::string> entryIdentities_;
    std::vector<std::string> entryDials_;
    std::uint32_t blindSpot_ = kRasSuccess;
    Handles handles_;  // of the last listing
    RasHandle lastHandle_ = 0;
};

}  // namespace platform::linux_backend
