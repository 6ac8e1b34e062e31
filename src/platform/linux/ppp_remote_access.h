// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/linux/ppp_link_monitor.h"
#include "platform/linux/ppp_links.h"
#include "platform/linux/pppd_processes.h"
#include "platform/linux/process_exit_watch.h"
#include "platform/ras.h"
#include "platform/ras_records.h"

namespace platform::linux_backend {

// Where the pppd backend looks; tests put copies of their own in every place.
struct PppPlaces {
    std::filesystem::path peers = "/etc/ppp/peers";
    std::filesystem::path proc = "/proc";
    std::filesystem::path mountTable = "/proc/self/mountinfo";
    std::filesystem::path netClass = "/sys/class/net";
    std::filesystem::path run = "/run";  // where pppd keeps a pid file for each link
};

// Remote Access over pppd. The phonebook is the regular files of the peers folder, in name
// order. An active connection is a running pppd (see PppdProcesses) and each peer it was started
// for (`pppd call NAME`, one connection for every call, all with the pid as handle), newest
// first; hanging up sends SIGTERM, as poff does.
//
// A pppd the phonebook cannot describe (one that reads an option file, calls an odd peer name or
// none) is listed with the identity kUnlistedIdentity, so that no line ever authorizes it. So is
// a network link of type PPP that is up and that no listed pppd accounts for (see PppLinks): it
// is listed after the pppds, under its own name, with a handle no pid can have, and hanging it up
// sets the link down.
//
// Each listing scans the process folder afresh and tells what it may have missed: processes the
// process folder hides from this process (hidepid), or a link that no pppd accounts for when
// this process cannot set links down. A folder that cannot be read fails the listing. Changes
// are reported: a ppp link that appears or comes up, and the end of a pppd asked to end.
class PppRemoteAccess : public RemoteAccess {
  public:
    // Whether the pppds that NetworkManager starts for its own connections are listed, or left
    // to a NetworkManager backend beside this one. They account for their links either way.
    enum class NetworkManagersPppds { Listed, LeftOut };

    // A handle of a link has this bit, which no pid has.
    static constexpr RasHandle kLinkHandle = 0x80000000U;

    explicit PppRemoteAccess(PppPlaces places = {},
                             NetworkManagersPppds networkManagers = NetworkManagersPppds::Listed,
                             MidStartRereads rereads = {});
    PppRemoteAccess(std::filesystem::path peersFolder, std::filesystem::path procFolder);
    ~PppRemoteAccess() override;

    std::uint32_t RasEnumEntriesA(const char* reserved, const char* phonebook,
                                  RasEntryNameA* entries, std::uint32_t* sizeInBytes,
                                  std::uint32_t* entryCount) override;
    std::uint32_t RasEnumConnectionsA(RasConnA* connections, std::uint32_t* sizeInBytes,
                                      std::uint32_t* connectionCount) override;
    std::uint32_t RasHangUpA(RasHandle connection) override;
    void RasConnectionNotification(std::function<void()> changed) override;
    std::uint32_t RasGetBlindSpot() override { return blindSpot_; }
    std::string RasGetConnectionIdentity(RasHandle connection) override;

    const std::filesystem::path& peersFolder() const { return places_.peers; }

  private:
    std::vector<std::string> peers() const;
    std::uint32_t listConnections(std::vector<ActiveConnection>& connections);
    void listPppds(std::vector<PppdProcess>& pppds, std::vector<ActiveConnection>& connections);
    void listLinks(const std::vector<PppdProcess>& pppds,
                   std::vector<ActiveConnection>& connections);
    std::uint32_t hangUpPppd(pid_t pid);
    std::uint32_t hangUpLink(RasHandle connection);

    PppPlaces places_;
    NetworkManagersPppds networkManagers_;
    PppdProcesses processes_;
    PppLinks links_;
    std::unique_ptr<PppLinkMonitor> linkMonitor_;
    std::unique_ptr<ProcessExitWatch> exits_;

    // What the last listing found.
    std::uint32_t blindSpot_ = kRasSuccess;
    std::unordered_set<RasHandle> unlisted_;
    std::vector<PppLink> unaccountedLinks_;
};

}  // namespace platform::linux_backend
