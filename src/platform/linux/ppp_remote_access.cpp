#include "platform/linux/ppp_remote_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <iterator>
#include <memory>
#include <sstream>
#include <string_view>
#include <system_error>
#include <tuple>

namespace platform::linux_backend {
namespace {

// Reads a small file of /proc whole with plain system calls: it runs for every process on
// every query, where streams and paths would cost more than the reading itself.
std::string readProcFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string content;
    char chunk[4096];
    ssize_t got;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0)
        content.append(chunk, static_cast<std::size_t>(got));
    ::close(fd);
    return content;
}

bool startsAsPppd(std::string_view cmdline) {
    const std::string_view program = cmdline.substr(0, cmdline.find('\0'));
    const std::size_t slash = program.rfind('/');
    return program.substr(slash == std::string_view::npos ? 0 : slash + 1) == "pppd";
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
unsigned long long startTime(const std::string& statFile) {
    const std::string line = readProcFile(statFile);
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
                                 std::filesystem::path procFolder,
                                 std::chrono::milliseconds listReuse)
    : peersFolder_(std::move(peersFolder)),
      procFolder_(std::move(procFolder)),
      listReuse_(listReuse) {}

const std::vector<ActiveConnection>& PppRemoteAccess::activeConnections() {
    const auto now = std::chrono::steady_clock::now();
    if (!lastScan_ || now - *lastScan_ >= listReuse_) {
        lastScan_ = now;
        lastList_ = runningPppds();
    }
    return lastList_;
}

std::vector<std::string> PppRemoteAccess::peers() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(peersFolder_, error)) {
        if (entry.is_regular_file(error)) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string PppRemoteAccess::procFile(pid_t pid, const char* file) const {
    return procFolder_.native() + '/' + std::to_string(pid) + '/' + file;
}

std::optional<std::string> PppRemoteAccess::pppdName(pid_t pid) const {
    const std::string cmdline = readProcFile(procFile(pid, "cmdline"));
    if (!startsAsPppd(cmdline)) return std::nullopt;
    return connectionName(arguments(cmdline));
}

// Newest first: the connection just made is the one the guard judges, so a rogue connection
// cannot hide behind an authorized one that was up before it.
std::vector<ActiveConnection> PppRemoteAccess::runningPppds() const {
    struct Running {
        unsigned long long started;
        ActiveConnection connection;
    };
    std::vector<Running> running;
    const std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir(procFolder_.c_str()), ::closedir);
    if (!proc) return {};
    while (const dirent* entry = ::readdir(proc.get())) {
        const std::optional<pid_t> pid = pidOf(entry->d_name);
        if (!pid) continue;
        if (std::optional<std::string> name = pppdName(*pid)) {
            running.push_back({startTime(procFile(*pid, "stat")),
                               {static_cast<RasHandle>(*pid), std::move(*name)}});
        }
    }
    std::sort(running.begin(), running.end(), [](const Running& a, const Running& b) {
        return std::tie(a.started, a.connection.handle) > std::tie(b.started, b.connection.handle);
    });
    std::vector<ActiveConnection> connections;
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
    return fillConnections(activeConnections(), connections, sizeInBytes, connectionCount);
}

std::uint32_t PppRemoteAccess::RasHangUpA(RasHandle connection) {
    const auto pid = static_cast<pid_t>(connection);
    if (pid <= 0) return kRasInvalidHandle;
    const int processFd = openProcess(pid);
    if (processFd < 0) return kRasInvalidHandle;
    const bool hungUp = pppdName(pid).has_value() && signalProcess(processFd, SIGTERM);
    ::close(processFd);
    return hungUp ? kRasSuccess : kRasInvalidHandle;
}

}  // namespace platform::linux_backend
