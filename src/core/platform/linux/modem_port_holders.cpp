// SPDX-License-Identifier: MIT
#include "platform/linux/modem_port_holders.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include "platform/linux/folder_reader.h"
#include "platform/linux/proc_entry.h"

namespace platform::linux_backend {
namespace {

constexpr std::uint32_t kPortEvents = IN_OPEN | IN_CLOSE;
// Nodes made and removed in the devices folder, never the opens and writes of the nodes in it
// (every write to /dev/null would be one); records written into udev's folder.
constexpr std::uint32_t kDevicesEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;
constexpr std::uint32_t kUdevEvents = kDevicesEvents | IN_CLOSE_WRITE;
constexpr std::string_view kDeleted = " (deleted)";
constexpr std::size_t kCommBytes = 64;
// How far up its parents a holder is followed to the pppd that started it: a chat script runs
// under a shell under pppd.
constexpr int kAncestors = 16;

// A node of the devices folder that may be a port of the kernel's modems.
bool mayBePortName(std::string_view name) {
    return name.starts_with("ttyACM") || name.starts_with("ttyUSB");
}

// The first number after "KEY:" on its line of a status file, or the second one.
std::optional<unsigned long> statusNumber(std::string_view status, std::string_view key,
                                          int position = 0) {
    const std::string label = std::string(key) + ":";
    std::size_t at = status.starts_with(label) ? 0 : status.find("\n" + label);
    if (at == std::string_view::npos) return std::nullopt;
    if (status[at] == '\n') ++at;
    const char* cursor = status.data() + at + label.size();
    const char* end = status.data() + status.size();
    unsigned long number = 0;
    for (int i = 0; i <= position; ++i) {
        while (cursor < end && (*cursor == ' ' || *cursor == '\t')) ++cursor;
        const auto [next, error] = std::from_chars(cursor, end, number);
        if (error != std::errc()) return std::nullopt;
        cursor = next;
    }
    return number;
}

// Field 22 of a stat line, counted after the command name, which is in parentheses and may
// itself hold blanks and parentheses.
std::optional<unsigned long long> startOf(std::string_view line) {
    const std::size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string_view::npos) return std::nullopt;
    std::string_view rest = line.substr(nameEnd + 1);
    for (int field = 3; field <= 22; ++field) {
        const std::size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(start);
        const std::string_view value = rest.substr(0, rest.find(' '));
        if (field == 22) {
            unsigned long long started = 0;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), started);
            if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
            return started;
        }
        rest.remove_prefix(value.size());
    }
    return std::nullopt;
}

std::optional<unsigned long long> startedOf(FolderReader& folder, pid_t pid) {
    const std::optional<std::string> line = folder.read(fileOf(pid, "stat"));
    return line ? startOf(*line) : std::nullopt;
}

std::string kernelName(FolderReader& folder, pid_t pid) {
    std::array<char, kCommBytes> buffer;
    std::optional<std::string_view> comm = folder.readOnce(fileOf(pid, "comm"), buffer);
    if (!comm) return {};
    if (comm->ends_with('\n')) comm->remove_suffix(1);
    return std::string(*comm);
}

// The file name of the program a process runs; nothing where this process may not read it.
std::optional<std::string> programFile(FolderReader& folder, pid_t pid) {
    std::array<char, PATH_MAX> buffer;
    std::optional<std::string_view> path = folder.readLink(fileOf(pid, "exe"), buffer);
    if (!path) return std::nullopt;
    if (path->ends_with(kDeleted)) path->remove_suffix(kDeleted.size());
    const std::size_t slash = path->rfind('/');
    return std::string(slash == std::string_view::npos ? *path : path->substr(slash + 1));
}

struct Status {
    unsigned long effectiveUser;
    pid_t parent;
};

std::optional<Status> statusOf(FolderReader& folder, pid_t pid) {
    const std::optional<std::string> status = folder.read(fileOf(pid, "status"));
    if (!status) return std::nullopt;
    const std::optional<unsigned long> user = statusNumber(*status, "Uid", 1);
    const std::optional<unsigned long> parent = statusNumber(*status, "PPid");
    if (!user || !parent) return std::nullopt;
    return Status{*user, static_cast<pid_t>(*parent)};
}

// A program of root's whose kernel name is that, and the file of whose program is so named too
// where this process may read it, so that no program started under that name passes for it.
bool isRootsProgram(FolderReader& folder, pid_t pid, const Status& status, std::string_view name) {
    if (status.effectiveUser != 0 || kernelName(folder, pid) != name) return false;
    const std::optional<std::string> program = programFile(folder, pid);
    return !program || *program == name;
}

// A pppd of root's, by both its kernel name and its program's file where that can be read: a
// program of root's started under a link named pppd passes for none, nor do the ports it leaves to
// its children.
bool isPppd(FolderReader& folder, pid_t pid, const Status& status) {
    return isRootsProgram(folder, pid, status, "pppd");
}

// Whether a descriptor of the process may write: one opened only to read, or only as a path
// (O_PATH, which needs no right on the node), dials nothing, and a descriptor sent to another
// process that way would have it taken for the dialer.
bool mayWrite(int fdInfoFolder, const char* descriptor) {
    constexpr unsigned long kPathOnly = 010000000;  // O_PATH
    const FileDescriptor info(::openat(fdInfoFolder, descriptor, O_RDONLY | O_CLOEXEC));
    if (!info.valid()) return false;
    std::array<char, 256> text{};
    const ssize_t got = ::read(info.get(), text.data(), text.size() - 1);
    if (got <= 0) return false;
    const std::string_view lines(text.data(), static_cast<std::size_t>(got));
    const std::size_t at = lines.find("flags:");
    if (at == std::string_view::npos) return false;
    const unsigned long flags = std::strtoul(text.data() + at + 6, nullptr, 8);
    return (flags & kPathOnly) == 0 && (flags & O_ACCMODE) != O_RDONLY;
}

// The name a holder is shown by: the file of its program, or its kernel name where that cannot be
// read, at most 64 bytes of it, never cut inside a UTF-8 character.
std::string shownProgram(FolderReader& folder, pid_t pid) {
    constexpr std::size_t kShownBytes = 64;
    std::string name = programFile(folder, pid).value_or(kernelName(folder, pid));
    if (name.size() > kShownBytes) {
        std::size_t cut = kShownBytes;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return name.empty() ? std::string("?") : name;
}

}  // namespace

ModemPortHolders::ModemPortHolders(ModemPorts ports, std::filesystem::path procFolder)
    : source_(std::move(ports)),
      procFolder_(std::move(procFolder)),
      events_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

ModemPortHolders::~ModemPortHolders() = default;

void ModemPortHolders::setNamedPorts(std::vector<std::filesystem::path> nodes) {
    source_.setNamedPorts(std::move(nodes));
    portsChanged_ = true;
}

std::optional<std::vector<PortHolder>> ModemPortHolders::list() {
    takeEvents();
    if (!portsChanged_ && !devicesWatched_ && source_.list() != ports_) portsChanged_ = true;
    if (portsChanged_) refreshPorts();
    if (!portsWatched_ || (!scanDue_ && !rememberedStillHold())) scanDue_ = true;
    if (scanDue_) {
        std::optional<std::vector<PortHolder>> found = scanEveryProcess();
        if (!found) return std::nullopt;
        remembered_ = std::move(*found);
        scanDue_ = false;
    }
    std::vector<PortHolder> holders;
    std::copy_if(remembered_.begin(), remembered_.end(), std::back_inserter(holders),
                 [](const PortHolder& holder) { return !holder.allowed; });
    return holders;
}

void ModemPortHolders::takeEvents() {
    if (!events_.valid()) return;
    alignas(inotify_event) std::array<char, 4096> buffer;
    for (;;) {
        const ssize_t length = ::read(events_.get(), buffer.data(), buffer.size());
        if (length <= 0) return;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if ((event->mask & IN_Q_OVERFLOW) != 0) {
                portsChanged_ = true;
                continue;
            }
            const auto watched = watches_.find(event->wd);
            if (watched == watches_.end()) continue;
            if (watched->second == Watched::Udev || (event->mask & IN_IGNORED) != 0 ||
                (watched->second == Watched::Devices && event->len > 0 &&
                 mayBePortName(event->name)))
                portsChanged_ = true;
            else if (watched->second == Watched::Port)
                scanDue_ = true;
        }
    }
}

// The watches are laid before the processes are looked at, so that no open in between is missed.
void ModemPortHolders::refreshPorts() {
    for (const auto& [wd, kind] : watches_) ::inotify_rm_watch(events_.get(), wd);
    watches_.clear();
    portsChanged_ = false;
    scanDue_ = true;
    const ModemPortPlaces& places = source_.places();
    devicesWatched_ = watch(places.devices, kDevicesEvents, Watched::Devices);
    watch(places.udevData, kUdevEvents, Watched::Udev);  // none on a machine without udev
    ports_ = source_.list();
    portsWatched_ = true;
    for (const ModemPort& port : ports_)
        portsWatched_ = watch(port.node, kPortEvents, Watched::Port) && portsWatched_;
}

bool ModemPortHolders::watch(const std::filesystem::path& path, std::uint32_t mask, Watched kind) {
    if (!events_.valid()) return false;
    const int wd = ::inotify_add_watch(events_.get(), path.c_str(), mask);
    if (wd < 0) return false;
    watches_[wd] = kind;
    return true;
}

std::optional<std::vector<PortHolder>> ModemPortHolders::scanEveryProcess() {
    std::vector<PortHolder> holders;
    if (ports_.empty()) return holders;
    ++fullScans_;
    FileDescriptor procFd(::open(procFolder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!procFd.valid()) return std::nullopt;
    const int readerFd = ::dup(procFd.get());
    if (readerFd < 0) return std::nullopt;
    const std::unique_ptr<DIR, int (*)(DIR*)> proc(::fdopendir(readerFd), ::closedir);
    if (!proc) {
        ::close(readerFd);
        return std::nullopt;
    }
    FolderReader folder(procFd.get());
    const pid_t self = ::getpid();
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(proc.get());
        if (entry == nullptr) {
            if (errno != 0) return std::nullopt;
            break;
        }
        const std::optional<pid_t> pid = pidOf(entry->d_name);
        if (!pid || *pid == self) continue;
        for (std::size_t port : portsHeldBy(procFd.get(), *pid)) {
            std::optional<PortHolder> holder = lookAt(folder, *pid);
            if (!holder) break;
            holder->port = ports_[port].name;
            holders.push_back(std::move(*holder));
        }
    }
    if (folder.starved()) return std::nullopt;
    return holders;
}

// Each remembered holder looked at again, alone; allowed ones too, as a chat script whose pppd
// has ended is allowed no longer.
bool ModemPortHolders::rememberedStillHold() {
    const FileDescriptor procFd(::open(procFolder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!procFd.valid()) return false;
    FolderReader folder(procFd.get());
    for (PortHolder& holder : remembered_) {
        if (startedOf(folder, holder.pid) != holder.started) return false;
        const std::vector<std::size_t> held = portsHeldBy(procFd.get(), holder.pid);
        if (std::none_of(held.begin(), held.end(),
                         [&](std::size_t port) { return ports_[port].name == holder.port; }))
            return false;
        holder.allowed = isAllowed(folder, holder.pid);
    }
    return true;
}

bool ModemPortHolders::stillHolds(const PortHolder& holder) {
    const FileDescriptor procFd(::open(procFolder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!procFd.valid()) return false;
    FolderReader folder(procFd.get());
    return startedOf(folder, holder.pid) == holder.started &&
           !portsHeldBy(procFd.get(), holder.pid).empty() && !isAllowed(folder, holder.pid);
}

std::optional<PortHolder> ModemPortHolders::lookAt(FolderReader& folder, pid_t pid) const {
    const std::optional<unsigned long long> started = startedOf(folder, pid);
    if (!started) return std::nullopt;
    return PortHolder{pid, *started, {}, shownProgram(folder, pid), isAllowed(folder, pid)};
}

// The ports among whose devices are the descriptors of that process, each once, in order.
std::vector<std::size_t> ModemPortHolders::portsHeldBy(int procFd, pid_t pid) const {
    std::vector<std::size_t> held;
    const int fdFolder =
        ::openat(procFd, fileOf(pid, "fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdFolder < 0) return held;
    const std::unique_ptr<DIR, int (*)(DIR*)> descriptors(::fdopendir(fdFolder), ::closedir);
    if (!descriptors) {
        ::close(fdFolder);
        return held;
    }
    const FileDescriptor fdInfoFolder(
        ::openat(procFd, fileOf(pid, "fdinfo").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    while (const dirent* entry = ::readdir(descriptors.get())) {
        if (entry->d_name[0] == '.') continue;
        struct stat file {};
        if (::fstatat(fdFolder, entry->d_name, &file, 0) != 0 || !S_ISCHR(file.st_mode)) continue;
        if (!fdInfoFolder.valid() || !mayWrite(fdInfoFolder.get(), entry->d_name)) continue;
        for (std::size_t port = 0; port < ports_.size(); ++port) {
            if (ports_[port].device == file.st_rdev &&
                std::find(held.begin(), held.end(), port) == held.end())
                held.push_back(port);
        }
    }
    std::ranges::sort(held);
    return held;
}

// A holder that cannot be told (its status unreadable: gone, or this process short of
// descriptors or memory) is never ended on a guess. The machine's first process never is.
bool ModemPortHolders::isAllowed(FolderReader& folder, pid_t pid) const {
    std::optional<Status> status = statusOf(folder, pid);
    if (!status || pid == 1) return true;
    if (isRootsProgram(folder, pid, *status, "ModemManager") ||
        isRootsProgram(folder, pid, *status, "NetworkManager"))
        return true;
    for (int level = 0; level < kAncestors && status; ++level) {
        if (isPppd(folder, pid, *status)) return true;
        pid = status->parent;
        if (pid <= 1) return false;
        status = statusOf(folder, pid);
    }
    return false;
}

}  // namespace platform::linux_backend
