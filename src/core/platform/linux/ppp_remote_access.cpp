// SPDX-License-Identifier: MIT
#include "platform/linux/ppp_remote_access.h"

#include <pwd.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <system_error>
#include <tuple>
#include <utility>

#include "platform/linux/bounded_file.h"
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

constexpr std::size_t kStatusLimit = 1 << 16;
constexpr std::size_t kPasswdEntryBytes = 1 << 16;

// The options of `pppd call NAME`, what an entry is.
std::vector<std::string> peerCall(const std::string& name) {
    return {"call", name};
}

// The real user of a process, the first of the ids of its status's "Uid:" line.
std::optional<uid_t> realUserOf(const std::filesystem::path& procFolder, pid_t pid) {
    const BoundedFile status =
        BoundedFile::read(procFolder / std::to_string(pid) / "status", kStatusLimit);
    const std::string_view text(status.content);
    const std::size_t line = text.find("\nUid:");
    if (line == std::string_view::npos) return std::nullopt;
    const std::size_t start = text.find_first_not_of(" \t", line + 5);
    if (start == std::string_view::npos) return std::nullopt;
    uid_t user = 0;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), user);
    if (error != std::errc()) return std::nullopt;
    return user;
}

}  // namespace

std::optional<std::filesystem::path> PppPlaces::homeFolderOf(uid_t user) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(kPasswdEntryBytes);
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        entry.pw_dir == nullptr || entry.pw_dir[0] != '/') {
        return std::nullopt;
    }
    return std::filesystem::path(entry.pw_dir);
}

PppRemoteAccess::PppRemoteAccess(PppPlaces places, PppCompany company, MidStartRereads rereads)
    : places_(std::move(places)),
      company_(std::move(company)),
      processes_(places_.proc, std::move(rereads), company_.listedBeside),
      links_(places_.netClass, places_.run) {}

PppRemoteAccess::PppRemoteAccess(std::filesystem::path peersFolder,
                                 std::filesystem::path procFolder)
    : PppRemoteAccess(PppPlaces{.peers = peersFolder,
                                .proc = std::move(procFolder),
                                .pppFolder = peersFolder.parent_path()}) {}

PppRemoteAccess::~PppRemoteAccess() = default;

// An empty folder leaves nothing to guard; where that is why pppd guards alone, the reason is
// both.
RemoteAccessDescription PppRemoteAccess::description() const {
    const QString folder = QString::fromStdString(places_.peers.string());
    const QString empty =
        QCoreApplication::translate("RemoteAccess", "%1 non contiene connessioni").arg(folder);
    return {QStringLiteral("pppd"),
            QCoreApplication::translate("RemoteAccess", "connessioni in %1").arg(folder),
            company_.aloneBecause.isEmpty() ? empty
                                            : QCoreApplication::translate("RemoteAccess", "%1 e %2")
                                                  .arg(company_.aloneBecause, empty)};
}

std::vector<std::string> PppRemoteAccess::peers() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(places_.peers, error)) {
        if (entry.is_regular_file(error)) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The entries are read as the user this program runs as would dial them.
std::uint32_t PppRemoteAccess::RasEnumEntriesA(const char*, const char*, RasEntryNameA* entries,
                                               std::uint32_t* sizeInBytes,
                                               std::uint32_t* entryCount) {
    forgetDialsIfChanged();
    filesWatch_.watchFolder(places_.peers);
    const std::vector<std::string> names = peers();
    entryIdentities_.clear();
    entryDials_.clear();
    for (const std::string& name : names) {
        const PeerDialIdentity& dial = dialOf(peerCall(name), ::getuid(), true);
        entryIdentities_.push_back(dial.identity());
        entryDials_.push_back(dial.dial());
    }
    return fillEntryNames(names, entries, sizeInBytes, entryCount);
}

void PppRemoteAccess::onEntriesChanged(std::function<void()> changed) {
    filesWatch_.onChanged(std::move(changed));
}

// What was read lasts until the files change; a reading not watched whole, one listing.
void PppRemoteAccess::forgetDialsIfChanged() {
    if (filesWatch_.takeChanged()) {
        dials_.clear();
        homes_.clear();
        return;
    }
    std::erase_if(dials_, [](const auto& dial) { return !dial.second.lasting; });
}

const PeerDialIdentity& PppRemoteAccess::dialOf(const std::vector<std::string>& options, uid_t user,
                                                bool described) {
    DialKey key{options, user};
    if (const auto known = dials_.find(key); known != dials_.end()) return known->second.dial;
    bool lasting = false;
    PeerDialIdentity dial = readDial(options, user, lasting);
    return dials_.insert_or_assign(std::move(key), Dial{std::move(dial), lasting && described})
        .first->second.dial;
}

// Read, then watched, then read again where a file was not watched before, so that a change
// between the first reading and the watch is not missed; a reading that found other files
// than the one before it is not kept beyond this listing.
PeerDialIdentity PppRemoteAccess::readDial(const std::vector<std::string>& options, uid_t user,
                                           bool& lasting) {
    const DialPlaces places{places_.peers, places_.pppFolder, homeOf(user)};
    ++peerReadings_;
    PeerDialIdentity first(places, options);
    const PppdFilesWatch::Watched watched = filesWatch_.watchFiles(first.filesLookedAt());
    lasting = watched.complete;
    if (!watched.added) return first;
    ++peerReadings_;
    PeerDialIdentity second(places, options);
    lasting = lasting && second.filesLookedAt() == first.filesLookedAt();
    return second;
}

const std::optional<std::filesystem::path>& PppRemoteAccess::homeOf(uid_t user) {
    const auto known = homes_.find(user);
    if (known != homes_.end()) return known->second;
    return homes_.emplace(user, places_.homeOf ? places_.homeOf(user) : std::nullopt).first->second;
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
    forgetDialsIfChanged();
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
    const std::unordered_map<RasHandle, PppdCall> previous = std::exchange(pppdCalls_, {});
    for (const PppdProcess& pppd : pppds) {
        if (pppd.startersOwn) continue;
        const auto handle = static_cast<RasHandle>(pppd.pid);
        const PppdCommandLine commandLine(pppd.arguments);
        std::vector<std::string> names = commandLine.connectionNames();
        std::vector<std::string> options;
        if (commandLine.describesPeers()) {
            options = peerCall(names.front());
        } else {
            unlisted_.insert(handle);
            if (!pppd.arguments.empty())
                options.assign(pppd.arguments.begin() + 1, pppd.arguments.end());
        }
        pppdCalls_.emplace(handle, pppdCall(pppd, std::move(options), previous));
        for (std::string& name : names) connections.push_back({handle, std::move(name)});
    }
}

// The user a pppd runs for is read once for each process: a pid reused by another pppd has
// started later.
PppRemoteAccess::PppdCall PppRemoteAccess::pppdCall(
    const PppdProcess& pppd, std::vector<std::string> options,
    const std::unordered_map<RasHandle, PppdCall>& previous) const {
    const auto seen = previous.find(static_cast<RasHandle>(pppd.pid));
    if (seen != previous.end() && seen->second.started == pppd.started &&
        seen->second.options == options)
        return seen->second;
    return {std::move(options), realUserOf(places_.proc, pppd.pid), pppd.started};
}

// Every pppd seen accounts for a link, those left to a starter beside this backend too. A link that
// may be unaccounted for is a blind spot where this process could not set it down.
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

// A connection is unlisted unless one peer describes it as its files stand now, for a user
// who can be told, and from any folder pppd may be started in.
std::string PppRemoteAccess::connectionIdentity(RasHandle connection) {
    if (unlisted_.contains(connection)) return kUnlistedIdentity;
    const PeerDialIdentity* dial = connectionDialOf(connection);
    if (dial == nullptr || dial->dependsOnStartFolder()) return kUnlistedIdentity;
    return dial->identity();
}

// A pppd of options of its own dials what they and the files they name tell, shown as well.
std::string PppRemoteAccess::connectionDial(RasHandle connection) {
    const PeerDialIdentity* dial = connectionDialOf(connection);
    return dial == nullptr ? std::string() : dial->dial();
}

const PeerDialIdentity* PppRemoteAccess::connectionDialOf(RasHandle connection) {
    const auto call = pppdCalls_.find(connection);
    if (call == pppdCalls_.end() || !call->second.user) return nullptr;
    return &dialOf(call->second.options, *call->second.user, !unlisted_.contains(connection));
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
    processes_.onChanged(changed);
    // A pppd asked to end has ended: its end is known for certain, whatever the process events
    // told (they may have been lost, or name it otherwise), so the processes are read afresh.
    exits_ = std::make_unique<ProcessExitWatch>([this, changed = std::move(changed)] {
        processes_.scanAgain();
        changed();
    });
}

bool PppRemoteAccess::tellsEveryChange() {
    return linkMonitor_ && linkMonitor_->listening() && processes_.toldOfChanges() &&
           filesWatch_.watching();
}

}  // namespace platform::linux_backend
