// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ras.h"
#include "platform/ras_records.h"
#include "platform/record_buffer.h"

namespace platform {

// The Remote Access service as one check of the watch sees it. While a hold is open, the active
// connections are the list taken from the service when the hold opened, with each one's identity
// and the listing's blind spot: every enumeration of the check is answered from that one list, so
// its answers agree with each other and the service is asked once. The phonebook (with what its
// entries dial), hang-ups, notifications and what a connection dials always go to the live
// service: the last is asked only of a connection being refused, after the listing it holds.
// Without a hold every call goes through.
class HeldConnections final : public RemoteAccess {
  public:
    // Holds one list from its construction to its end.
    class Hold {
      public:
        explicit Hold(HeldConnections& connections);
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold();

      private:
        HeldConnections& connections_;
    };

    explicit HeldConnections(RemoteAccess& service) : service_(service) {}

    // While a hold is open: takes the list afresh, to see what a hang-up has changed.
    void takeAgain();

    RemoteAccessDescription description() const override { return service_.description(); }
    std::uint32_t RasEnumEntriesA(const char* reserved, const char* phonebook,
                                  RasEntryNameA* entries, std::uint32_t* sizeInBytes,
                                  std::uint32_t* entryCount) override;
    std::uint32_t RasEnumConnectionsA(RasConnA* connections, std::uint32_t* sizeInBytes,
                                      std::uint32_t* connectionCount) override;
    std::uint32_t RasHangUpA(RasHandle connection) override;
    void RasConnectionNotification(std::function<void()> changed) override;
    bool tellsEveryChange() override { return service_.tellsEveryChange(); }
    std::uint32_t blindSpot() override;
    std::vector<std::string> entryIdentities() override;
    std::string connectionIdentity(RasHandle connection) override;
    std::vector<std::string> entryDials() override;
    std::string connectionDial(RasHandle connection) override;
    void onEntriesChanged(std::function<void()> changed) override;

  private:
    struct List {
        std::uint32_t result;
        std::uint32_t blindSpot;
        std::vector<ActiveConnection> connections;
        std::vector<std::string> identities;  // of each connection, in order
    };

    void take();

    RemoteAccess& service_;
    RecordBuffer<RasConnA> records_;
    std::optional<List> held_;
};

}  // namespace platform
