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

PppRemoteAccess::PppRemoteAccess(PppPlaces places)
    : places_(std::move(places)),
      processes_(places_.proc) {}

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
    std::optional<std::vector<PppdProcess>> pppds = processes_.list();
    if (!pppds) {
        blindSpot_ = kRasProcessesUnreadable;
        return blindSpot_;
    }
    blindSpot_ = ProcVisibility::hidesProcessesFromThisProcess(places_.mountTable, places_.proc)
                     ? kRasProcessesHidden
                     : kRasSuccess;
    listPppds(*pppds, connections);
    return kRasSuccess;
}

void PppRemoteAccess::listPppds(std::vector<PppdProcess>& pppds,
                                std::vector<ActiveConnection>& connections) {
    sortNewestFirst(pppds);
    for (const PppdProcess& pppd : pppds) {
        const auto handle = static_cast<RasHandle>(pppd.pid);
        const PppdCommandLine commandLine(pppd.arguments);
        if (!commandLine.describesPeers()) unlisted_.insert(handle);
        for (std::string& name : commandLine.connectionNames())
            connections.push_back({handle, std::move(name)});
    }
}

std::string PppRemoteAccess::RasGetConnectionIdentity(RasHandle connection) {
    return unlisted_.contains(connection) ? kUnlistedIdentity : std::string();
}

std::uint32_t PppRemoteAccess::RasHangUpA(RasHandle connection) {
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

void PppRemoteAccess::RasConnectionNotification(std::function<void()> changed) {
    linkMonitor_ = std::make_unique<PppLinkMonitor>(changed);
    exits_ = std::make_unique<ProcessExitWatch>(std::move(changed));
}

}  // namespace platform::linux_backend
