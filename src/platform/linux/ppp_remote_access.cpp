// SPDX-License-Identifier: MIT
#include "platform/linux/ppp_remote_access.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <system_error>
#include <tuple>
#include <utility>

#include "platform/linux/file_descriptor.h"
#include "platform/linux/link_switch.h"
#include "platform/linux/pppd_command_line.h"
#include "platform/linux/proc_visibility.h"

namespace platform::linux_backend {
namespace {

// A descriptor that keeps naming this very process even if it exits and its pid is reused, so
// the check and the signal cannot be split by a race.
FileDescriptor openProcess(pid_t pid) {
    return FileDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
}

bool signalProcess(const FileDescriptor& process, int signalNumber) {
    return ::syscall(SYS_pidfd_send_signal, process.get(), signalNumber, nullptr, 0) == 0;
}

// Newest first: the connection just made is the one shown.
void sortNewestFirst(std::vector<PppdProcess>& pppds) {
    std::sort(pppds.begin(), pppds.end(), [](const PppdProcess& a, const PppdProcess& b) {
        return std::tie(a.started, a.pid) > std::tie(b.started, b.pid);
    });
}

}  // namespace

PppRemoteAccess::PppRemoteAccess(PppPlaces places, NetworkManagersPppds networkManagers,
                                 MidStartRereads rereads)
    : places_(std::move(places)),
      networkManagers_(networkManagers),
      processes_(places_.proc, std::move(rereads)),
      links_(places_.netClass, places_.run) {}

PppRemoteAccess::PppRemoteAccess(std::filesystem::path peersFolder,
                                 std::filesystem::path procFolder)
    : PppRemoteAccess(PppPlaces{.peers = std::move(peersFolder), .proc = std::move(procFolder)}) {}

PppRemoteAccess::~PppRemoteAccess() = default;

std::vector<std::string> PppRemoteAccess::peers() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(places_.peers, error)) {
        if (entry.is_regular_file(error)) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::uint32_t PppRemoteAccess::RasEnumEntriesA(const char*, const char*, RasEntryNameA* entries,
                                               std::uint32_t* sizeInBytes,
                                               std::uint32_t* entryCount) {
    return fillEntryNames(peers(), entries, sizeInBytes, entryCount);
}

std::uint32_t PppRemoteAccess::RasEnumConnectionsA(RasConnA* connections,
                                                   std::uint32_t* sizeInBytes,
                                                   std::uint32_t* connectionCount) {
    std::vector<ActiveConnection> active;
    const std::uint32_t result = listConnections(active);
    if (result != kRasSuccess) {
        if (connectionCount != nullptr) *connectionCount = 0;
        return result;
    }
    return fillConnections(active, connections, sizeInBytes, connectionCount);
}

std::uint32_t PppRemoteAccess::listConnections(std::vector<ActiveConnection>& connections) {
    unlisted_.clear();
    unaccountedLinks_.clear();
    std::optional<std::vector<PppdProcess>> pppds = processes_.list();
    if (!pppds) {
        blindSpot_ = kRasProcessesUnreadable;
        return blindSpot_;
    }
    blindSpot_ = ProcVisibility::hidesProcessesFromThisProcess(places_.mountTable, places_.proc)
                     ? kRasProcessesHidden
                     : kRasSuccess;
    listPppds(*pppds, connections);
    listLinks(*pppds, connections);
    return kRasSuccess;
}

void PppRemoteAccess::listPppds(std::vector<PppdProcess>& pppds,
                                std::vector<ActiveConnection>& connections) {
    sortNewestFirst(pppds);
    for (const PppdProcess& pppd : pppds) {
        if (pppd.networkManagers && networkManagers_ == NetworkManagersPppds::LeftOut) continue;
        const auto handle = static_cast<RasHandle>(pppd.pid);
        const PppdCommandLine commandLine(pppd.arguments);
        if (!commandLine.describesPeers()) unlisted_.insert(handle);
        for (std::string& name : commandLine.connectionNames())
            connections.push_back({handle, std::move(name)});
    }
}

// Every pppd seen accounts for a link, NetworkManager's own too. A link that may be unaccounted
// for is a blind spot where this process could not set it down.
void PppRemoteAccess::listLinks(const std::vector<PppdProcess>& pppds,
                                std::vector<ActiveConnection>& connections) {
    std::vector<pid_t> pids;
    pids.reserve(pppds.size());
    for (const PppdProcess& pppd : pppds) pids.push_back(pppd.pid);
    std::optional<std::vector<PppLink>> links = links_.unaccountedFor(std::move(pids));
    if (!links) {
        if (blindSpot_ == kRasSuccess) blindSpot_ = kRasUnaccountedLink;
        return;
    }
    for (const PppLink& link : *links) {
        const RasHandle handle = kLinkHandle | static_cast<RasHandle>(link.index);
        unlisted_.insert(handle);
        connections.push_back({handle, link.name});
    }
    if (!links->empty() && blindSpot_ == kRasSuccess && !LinkSwitch::permitted())
        blindSpot_ = kRasUnaccountedLink;
    unaccountedLinks_ = std::move(*links);
}

std::string PppRemoteAccess::RasGetConnectionIdentity(RasHandle connection) {
    return unlisted_.contains(connection) ? kUnlistedIdentity : std::string();
}

std::uint32_t PppRemoteAccess::RasHangUpA(RasHandle connection) {
    if ((connection & kLinkHandle) != 0) return hangUpLink(connection);
    return hangUpPppd(static_cast<pid_t>(connection));
}

// Signalled only while the pid still belongs to a pppd: it is checked through the process
// descriptor's pid after the descriptor is opened, so a pid reused meanwhile is never signalled.
// A pppd of another user (root, when this program is not) refuses the signal: access denied.
// A pppd asked again, as the guard does until it has ended, gets the signal again.
std::uint32_t PppRemoteAccess::hangUpPppd(pid_t pid) {
    if (pid <= 0) return kRasInvalidHandle;
    FileDescriptor process = openProcess(pid);
    if (!process.valid() || !processes_.isPppd(pid)) return kRasInvalidHandle;
    if (!signalProcess(process, SIGTERM))
        return errno == EPERM ? kRasAccessDenied : kRasInvalidHandle;
    if (exits_) exits_->watch(pid, std::move(process));
    return kRasSuccess;
}

// Only a link of the last listing, and while it is still that link, of type PPP and up: a
// handle never sets down any other link.
std::uint32_t PppRemoteAccess::hangUpLink(RasHandle connection) {
    const auto index = static_cast<int>(connection & ~kLinkHandle);
    const auto link = std::find_if(unaccountedLinks_.begin(), unaccountedLinks_.end(),
                                   [index](const PppLink& l) { return l.index == index; });
    if (link == unaccountedLinks_.end() || !links_.isUp(*link)) return kRasInvalidHandle;
    return LinkSwitch::setDown(index);
}

void PppRemoteAccess::RasConnectionNotification(std::function<void()> changed) {
    linkMonitor_ = std::make_unique<PppLinkMonitor>(changed);
    exits_ = std::make_unique<ProcessExitWatch>(std::move(changed));
}

}  // namespace platform::linux_backend
