#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/ras.h"
#include "platform/ras_records.h"

namespace platform::linux_backend {

// Remote Access over pppd. The phonebook is the regular files of the peers folder, in name
// order; an active connection is a running pppd and the peer it was started for
// (`pppd call NAME`), newest first; its handle is the pid, and hanging up sends SIGTERM, as poff
// does, only while that pid still belongs to a pppd.
//
// Listing the connections reads every process of /proc. The watch asks three times in a row at
// each tick, so a list is given again to the queries that follow within kListReuse of the scan
// that made it: a few milliseconds, as old as scheduling makes any answer anyway. Hanging up
// always looks afresh.
class PppRemoteAccess : public RemoteAccess {
  public:
    static constexpr std::chrono::milliseconds kListReuse{5};

    explicit PppRemoteAccess(std::filesystem::path peersFolder = "/etc/ppp/peers",
                             std::filesystem::path procFolder = "/proc",
                             std::chrono::milliseconds listReuse = kListReuse);

    std::uint32_t RasEnumEntriesA(const char* reserved, const char* phonebook,
                                  RasEntryNameA* entries, std::uint32_t* sizeInBytes,
                                  std::uint32_t* entryCount) override;
    std::uint32_t RasEnumConnectionsA(RasConnA* connections, std::uint32_t* sizeInBytes,
                                      std::uint32_t* connectionCount) override;
    std::uint32_t RasHangUpA(RasHandle connection) override;

  private:
    std::vector<std::string> peers() const;
    const std::vector<ActiveConnection>& activeConnections();
    std::vector<ActiveConnection> runningPppds() const;
    std::string procFile(pid_t pid, const char* file) const;
    // The connection name of a pppd process, or nothing when the pid is not a pppd.
    std::optional<std::string> pppdName(pid_t pid) const;

    std::filesystem::path peersFolder_;
    std::filesystem::path procFolder_;
    std::chrono::milliseconds listReuse_;
    std::vector<ActiveConnection> lastList_;
    std::optional<std::chrono::steady_clock::time_point> lastScan_;
};

}  // namespace platform::linux_backend
