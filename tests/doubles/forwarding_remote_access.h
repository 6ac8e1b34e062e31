// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ras.h"

namespace doubles {

// A Remote Access service that passes every call on to another one; a test's or a benchmark's
// observer overrides the calls it looks at or meddles with.
class ForwardingRemoteAccess : public platform::RemoteAccess {
  public:
    explicit ForwardingRemoteAccess(platform::RemoteAccess& service) : service_(service) {}

    std::uint32_t RasEnumEntriesA(const char* reserved, const char* phonebook,
                                  platform::RasEntryNameA* entries, std::uint32_t* sizeInBytes,
                                  std::uint32_t* entryCount) override {
        return service_.RasEnumEntriesA(reserved, phonebook, entries, sizeInBytes, entryCount);
    }
    std::uint32_t RasEnumConnectionsA(platform::RasConnA* connections, std::uint32_t* sizeInBytes,
                                      std::uint32_t* connectionCount) override {
        return service_.RasEnumConnectionsA(connections, sizeInBytes, connectionCount);
    }
    std::uint32_t RasHangUpA(platform::RasHandle connection) override {
        return service_.RasHangUpA(connection);
    }
    void RasConnectionNotification(std::function<void()> changed) override {
        service_.RasConnectionNotification(std::move(changed));
    }
    platform::RemoteAccessDescription description() const override {
        return service_.description();
    }
    std::uint32_t blindSpot() override { return service_.blindSpot(); }
    std::vector<std::string> entryIdentities() override { return service_.entryIdentities(); }
    std::string connectionIdentity(platform::RasHandle connection) override {
        return service_.connectionIdentity(connection);
    }
    std::vector<std::string> entryDials() override { return service_.entryDials(); }
    std::string connectionDial(platform::RasHandle connection) override {
        return service_.connectionDial(connection);
    }
    void onEntriesChanged(std::function<void()> changed) override {
        service_.onEntriesChanged(std::move(changed));
    }

  private:
    platform::RemoteAccess& service_;
};

}  // namespace doubles
