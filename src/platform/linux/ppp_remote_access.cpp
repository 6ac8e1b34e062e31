#include "platform/linux/ppp_remote_access.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <tuple>

namespace platform::linux_backend {
namespace {

std::vector<std::string> commandLine(const std::filesystem::path& cmdlineFile) {
    std::ifstream file(cmdlineFile, std::ios::binary);
    const std::string raw{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < raw.size()) {
        const std::size_t end = std::min(raw.find('\0', start), raw.size());
        arguments.push_back(raw.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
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
unsigned long long startTime(const std::filesystem::path& statFile) {
    std::ifstream file(statFile);
    std::string line;
    std::getline(file, line);
    const std::size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos) return 0;
    std::istringstream fields(line.substr(nameEnd + 1));
    std::string skipped;
    for (int field = 3; field < 22; ++field) fields >> skipped;
    unsigned long long ticks = 0;
    fields >> ticks;
    return ticks;
}

std::optional<pid_t> pidOf(const std::filesystem::directory_entry& entry) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(),
                                     [](unsigned char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    try {
        return static_cast<pid_t>(std::stol(name));
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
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

std::vector<std::string> PppRemoteAccess::peers() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(peersFolder_, error)) {
        if (entry.is_regular_file(error)) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> PppRemoteAccess::pppdName(pid_t pid) const {
    const std::vector<std::string> arguments =
        commandLine(procFolder_ / std::to_string(pid) / "cmdline");
    if (arguments.empty() || std::filesystem::path(arguments[0]).filename() != "pppd") {
        return std::nullopt;
    }
    return connectionName(arguments);
}

// Newest first: the connection just made is the one the guard judges, so a rogue connection
// cannot hide behind an authorized one that was up before it.
std::vector<ActiveConnection> PppRemoteAccess::runningPppds() const {
    struct Running {
        unsigned long long started;
        ActiveConnection connection;
    };
    std::vector<Running> running;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(procFolder_, error)) {
        const std::optional<pid_t> pid = pidOf(entry);
        if (!pid) continue;
        if (std::optional<std::string> name = pppdName(*pid)) {
            running.push_back({startTime(entry.path() / "stat"),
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
    return fillConnections(runningPppds(), connections, sizeInBytes, connectionCount);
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
