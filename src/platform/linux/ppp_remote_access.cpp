// SPDX-License-Identifier: MIT
#include "platform/linux/ppp_remote_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <iterator>
#include <sstream>
#include <string_view>
#include <system_error>
#include <tuple>

namespace platform::linux_backend {
namespace {

constexpr std::string_view kPppd = "pppd";

// A descriptor that closes itself.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

  private:
    int fd_;
};

// Reads a small file of the process folder whole, with plain system calls: it runs for every
// process on every listing, where streams and paths would cost more than the reading itself.
std::string readAt(int folderFd, const std::string& path) {
    const FileDescriptor fd(::openat(folderFd, path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return {};
    std::string content;
    char chunk[4096];
    ssize_t got;
    while ((got = ::read(fd.get(), chunk, sizeof chunk)) > 0)
        content.append(chunk, static_cast<std::size_t>(got));
    return content;
}

std::string fileOf(pid_t pid, const char* file) {
    return std::to_string(pid) + '/' + file;
}

// The kernel's name of the process: its comm, the file it runs, cut to 15 bytes. It is read for
// every process on every listing, and the kernel hands all of it to the first read, so one read
// does: the read that would only find the end costs as much again.
bool namedPppd(int procFd, pid_t pid) {
    const FileDescriptor fd(::openat(procFd, fileOf(pid, "comm").c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return false;
    char comm[64];
    const ssize_t got = ::read(fd.get(), comm, sizeof comm);
    if (got <= 0) return false;
    std::string_view name(comm, static_cast<std::size_t>(got));
    if (name.back() == '\n') name.remove_suffix(1);
    return name == kPppd;
}

// The effective user id: the second number of the status file's Uid line.
std::optional<unsigned long> effectiveUid(int procFd, pid_t pid) {
    const std::string status = readAt(procFd, fileOf(pid, "status"));
    const std::size_t line = status.find("\nUid:");
    if (line == std::string::npos) return std::nullopt;
    const char* at = status.data() + line + 5;
    const char* end = status.data() + status.size();
    unsigned long ids[2] = {};
    for (unsigned long& id : ids) {
        while (at < end && (*at == '\t' || *at == ' ')) ++at;
        const auto [next, error] = std::from_chars(at, end, id);
        if (error != std::errc()) return std::nullopt;
        at = next;
    }
    return ids[1];
}

// A pppd connection: a process the kernel names pppd, running with effective user id 0.
bool isPppd(int procFd, pid_t pid) {
    return namedPppd(procFd, pid) && effectiveUid(procFd, pid) == 0UL;
}

std::vector<std::string> arguments(std::string_view cmdline) {
    std::vector<std::string> list;
    std::size_t start = 0;
    while (start < cmdline.size()) {
        const std::size_t end = std::min(cmdline.find('\0', start), cmdline.size());
        list.emplace_back(cmdline.substr(start, end - start));
        start = end + 1;
    }
    return list;
}

// The peer named by `call NAME`; a pppd started without one is named by its whole command
// line, so that it still shows as active and can never pass for an authorized peer by accident.
std::string connectionName(const std::vector<std::string>& arguments) {
    const auto call = std::find(arguments.rbegin(), arguments.rend(), "call");
    if (call != arguments.rend() && call != arguments.rbegin()) return *std::prev(call);
    std::string joined;
    for (const std::string& argument : arguments) {
        if (!joined.empty()) joined += ' ';
        joined += argument;
    }
    return joined;
}

// The process's start, in clock ticks since boot: field 22 of its stat line, counted after the
// command name, which is in parentheses and may itself hold blanks and parentheses.
unsigned long long startTime(int procFd, pid_t pid) {
    const std::string line = readAt(procFd, fileOf(pid, "stat"));
    const std::size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos) return 0;
    std::istringstream fields(line.substr(nameEnd + 1));
    std::string skipped;
    for (int field = 3; field < 22; ++field) fields >> skipped;
    unsigned long long ticks = 0;
    fields >> ticks;
    return ticks;
}

std::optional<pid_t> pidOf(std::string_view name) {
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size() || pid <= 0) return std::nullopt;
    return pid;
}

// A descriptor that keeps naming this very process even if it exits and its pid is reused, so
// the check and the signal cannot be split by a race.
int openProcess(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

bool signalProcess(int processFd, int signalNumber) {
    return ::syscall(SYS_pidfd_send_signal, processFd, signalNumber, nullptr, 0) == 0;
}

}  // namespace

PppRemoteAccess::PppRemoteAccess(std::filesystem::path peersFolder,
                                 std::filesystem::path procFolder)
    : peersFolder_(std::move(peersFolder)), procFolder_(std::move(procFolder)) {}

PppRemoteAccess::~PppRemoteAccess() = default;

std::vector<std::string> PppRemoteAccess::peers() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(peersFolder_, error)) {
        if (entry.is_regular_file(error)) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Newest first: the connection just made is the one shown.
std::vector<ActiveConnection> PppRemoteAccess::runningPppds() const {
    const FileDescriptor procFd(::open(procFolder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!procFd.valid()) return {};
    const std::unique_ptr<DIR, int (*)(DIR*)> proc(::fdopendir(::dup(procFd.get())), ::closedir);
    if (!proc) return {};

    struct Running {
        unsigned long long started;
        ActiveConnection connection;
    };
    std::vector<Running> running;
    while (const dirent* entry = ::readdir(proc.get())) {
        const std::optional<pid_t> pid = pidOf(entry->d_name);
        if (!pid || !isPppd(procFd.get(), *pid)) continue;
        const std::string cmdline = readAt(procFd.get(), fileOf(*pid, "cmdline"));
        running.push_back({startTime(procFd.get(), *pid),
                           {static_cast<RasHandle>(*pid), connectionName(arguments(cmdline))}});
    }
    std::sort(running.begin(), running.end(), [](const Running& a, const Running& b) {
        return std::tie(a.started, a.connection.handle) > std::tie(b.started, b.connection.handle);
    });
    std::vector<ActiveConnection> connections;
    connections.reserve(running.size());
    for (Running& r : running) connections.push_back(std::move(r.connection));
    return connections;
}

std::uint32_t PppRemoteAccess::RasEnumEntriesA(const char*, const char*, RasEntryNameA* entries,
                                               std::uint32_t* sizeInBytes,
                                               std::uint32_t* entryCount) {
    return fillEntryNames(peers(), entries, sizeInBytes, entryCount);
}

std::uint32_t PppRemoteAccess::RasEnumConnectionsA(RasConnA* connections,
                                                   std::uint32_t* sizeInBytes,
                                                   std::uint32_t* connectionCount) {
    return fillConnections(runningPppds(), connections, sizeInBytes, connectionCount);
}

// Signalled only while the pid still belongs to a pppd: it is checked through the process
// descriptor's pid after the descriptor is opened, so a pid reused meanwhile is never signalled.
// A pppd of another user (root, when this program is not) refuses the signal: access denied.
std::uint32_t PppRemoteAccess::RasHangUpA(RasHandle connection) {
    const auto pid = static_cast<pid_t>(connection);
    if (pid <= 0) return kRasInvalidHandle;
    const FileDescriptor process(openProcess(pid));
    if (!process.valid()) return kRasInvalidHandle;
    const FileDescriptor procFd(::open(procFolder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!procFd.valid() || !isPppd(procFd.get(), pid)) return kRasInvalidHandle;
    if (signalProcess(process.get(), SIGTERM)) return kRasSuccess;
    return errno == EPERM ? kRasAccessDenied : kRasInvalidHandle;
}

void PppRemoteAccess::RasConnectionNotification(std::function<void()> connected) {
    links_ = std::make_unique<PppLinkMonitor>(std::move(connected));
}

}  // namespace platform::linux_backend
