// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/ppp_link_monitor.h"
#include "platform/ras.h"
#include "platform/ras_records.h"

namespace platform::linux_backend {

// Remote Access over pppd. The phonebook is the regular files of the peers folder, in name
// order. An active connection is a running pppd and the peer it was started for
// (`pppd call NAME`), newest first; its handle is the pid, and hanging up sends SIGTERM, as poff
// does.
//
// A process is a pppd only when the kernel names it `pppd` (the name of the file it runs, which
// its argument vector cannot change) and it runs with effective user id 0, as pppd must: a
// look-alike that an ordinary user starts is neither listed nor ever signalled. Each listing
// scans the process folder afresh, reading a process's kernel name first and the rest only for
// a pppd. A new ppp network link is reported as a possible new connection.
class PppRemoteAccess : public RemoteAccess {
  public:
    explicit PppRemoteAccess(std::filesystem::path peersFolder = "/etc/ppp/peers",
                             std::filesystem::path procFolder = "/proc");
    ~PppRemoteAccess() override;

    std::uint32_t RasEnumEntriesA(const char* reserved, const char* phonebook,
                                  RasEntryNameA* entries, std::uint32_t* sizeInBytes,
                                  std::uint32_t* entryCount) override;
    std::uint32_t RasEnumConnectionsA(RasConnA* connections, std::uint32_t* sizeInBytes,
                                      std::uint32_t* connectionCount) override;
    std::uint32_t RasHangUpA(RasHandle connection) override;
    void RasConnectionNotification(std::function<void()> connected) override;

    const std::filesystem::path& peersFolder() const { return peersFolder_; }

  private:
    std::vector<std::string> peers() const;
    std::vector<ActiveConnection> runningPppds() const;

    std::filesystem::path peersFolder_;
    std::filesystem::path procFolder_;
    std::unique_ptr<PppLinkMonitor> links_;
};

}  // namespace platform::linux_backend
