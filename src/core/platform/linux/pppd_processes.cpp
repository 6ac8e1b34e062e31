// SPDX-License-Identifier: MIT
#include "platform/linux/pppd_processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/linux/file_descriptor.h"
#include "platform/linux/folder_reader.h"
#include "platform/linux/pppd_command_line.h"
#include "platform/linux/proc_entry.h"
#include "platform/linux/process_events.h"

namespace platform::linux_backend {
namespace {

constexpr std::string_view kPppd = "pppd";
constexpr std::string_view kMachineProcesses = "/proc";
// How the kernel shows the program of a process whose file was removed or replaced since, as
// an upgrade of the package does.
constexpr std::string_view kDeleted = " (deleted)";
constexpr std::size_t kCommBytes = 64;  // the kernel's name is at most 15 bytes and a newline

// The numbers after "KEY:" at the start of a line of a status file, blanks between them.
template <std::size_t Count>
std::optional<std::array<unsigned long, Count>> statusNumbers(std::string_view status,
                                                              std::string_view key) {
    std::size_t line = 0;
    while (!(status.substr(line).starts_with(key) && status.substr(line + key.size(), 1) == ":")) {
        line = status.find('\n', line);
        if (line == std::string_view::npos) return std::nullopt;
        ++line;
    }
    const char* at = status.data() + line + key.size() + 1;
    const char* end = status.data() + status.size();
    std::array<unsigned long, Count> numbers{};
    for (unsigned long& number : numbers) {
        while (at < end && (*at == '\t' || *at == ' ')) ++at;
        const auto [next, error] = std::from_chars(at, end, number);
        if (error != std::errc()) return std::nullopt;
        at = next;
    }
    return numbers;
}

// The kernel's flag of a thread that has begun to exit (PF_EXITING): it never runs the program
// again, and gives up its memory, its command line with it, before it becomes a zombie.
constexpr unsigned int kExiting = 0x4;
// The kernel's flag of a kernel thread (PF_KTHREAD).
constexpr unsigned int kKernelThread = 0x00200000;

struct StatLine {
    char state;
    unsigned int flags;
    unsigned long long started;
};

template <typename Number>
bool readNumber(std::string_view text, Number& number) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size();
}

// The state (field 3), flags (field 9) and start (field 22) of a stat line, counted after the
// command name, which is in parentheses and may itself hold blanks and parentheses.
std::optional<StatLine> readStatLine(std::string_view line) {
    const std::size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string_view::npos) return std::nullopt;
    std::string_view rest = line.substr(nameEnd + 1);
    StatLine stat{};
    for (int field = 3; field <= 22; ++field) {
        const std::size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(start);
        const std::string_view value = rest.substr(0, rest.find(' '));
        if (field == 3) stat.state = value.front();
        if (field == 9 && !readNumber(value, stat.flags)) return std::nullopt;
        if (field == 22 && !readNumber(value, stat.started)) return std::nullopt;
        rest.remove_prefix(value.size());
    }
    return stat;
}

std::vector<std::string> argumentsOf(std::string_view cmdline) {
    std::vector<std::string> list;
    std::size_t start = 0;
    while (start < cmdline.size()) {
        const std::size_t end = std::min(cmdline.find('\0', start), cmdline.size());
        list.emplace_back(cmdline.substr(start, end - start));
        start = end + 1;
    }
    return list;
}

std::string_view fileName(std::string_view path) {
    if (path.ends_with(kDeleted)) path.remove_suffix(kDeleted.size());
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The inode numbers the kernel gives its first process and user namespaces, the machine's own.
constexpr ino_t kMachinesPidNamespace = 0xEFFFFFFCU;
constexpr ino_t kMachinesUserNamespace = 0xEFFFFFFDU;

// The kernel answers a request for its process events only from its own first process and user
// namespaces, and ignores one from any other without a word; the events it sends the machine's
// other listeners would still arrive there, to be read for nothing at every scan.
bool inTheMachinesNamespaces() {
    struct stat pidNamespace {};
    struct stat userNamespace {};
    return ::stat("/proc/self/ns/pid", &pidNamespace) == 0 &&
           pidNamespace.st_ino == kMachinesPidNamespace &&
           ::stat("/proc/self/ns/user", &userNamespace) == 0 &&
           userNamespace.st_ino == kMachinesUserNamespace;
}

}  // namespace

struct PppdProcesses::Seen {
    pid_t parent;
    StatLine stat;
};

PppdProcesses::PppdProcesses(std::filesystem::path procFolder, MidStartRereads rereads,
                             std::optional<PppdStarter> starter)
    : procFolder_(std::move(procFolder)),
      rereads_(std::move(rereads)),
      starter_(std::move(starter)) {
    // The kernel's events are those of the machine's processes, which only its /proc shows.
    if (procFolder_ == kMachineProcesses &&
        (inTheMachinesNamespaces() || ProcessEvents::handedOverToThisTest())) {
        events_ = std::make_unique<ProcessEvents>();
        rereads_.leftToNextScan = true;
    }
}

PppdProcesses::~PppdProcesses() = default;

std::optional<std::vector<PppdProcess>> PppdProcesses::list() {
    const bool changed = !events_ || events_->takeChanged() || !midStart_.empty();
    if (!changed && lastList_) return lastList_;
    lastList_ = scanFolder();
    if (events_ && lastList_) {
        std::vector<pid_t> pids;
        for (const PppdProcess& pppd : *lastList_) pids.push_back(pppd.pid);
        events_->watch(std::move(pids));
    }
    return lastList_;
}

bool PppdProcesses::toldOfChanges() const {
    return events_ && events_->confirmed() && midStart_.empty();
}

void PppdProcesses::onChanged(std::function<void()> changed) {
    if (events_) events_->onChanged(std::move(changed));
}

std::optional<std::vector<PppdProcess>> PppdProcesses::scanFolder() {
    FileDescriptor procFd(::open(procFolder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!procFd.valid()) return std::nullopt;
    const std::unique_ptr<DIR, int (*)(DIR*)> proc(::fdopendir(procFd.get()), ::closedir);
    if (!proc) return std::nullopt;
    procFd.release();
    FolderReader folder(::dirfd(proc.get()));
    std::vector<PppdProcess> pppds;
    std::vector<pid_t> midStart;
    known_.beginScan();
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(proc.get());
        if (entry == nullptr) {
            if (errno != 0) return std::nullopt;
            break;
        }
        const std::optional<pid_t> pid = pidOf(entry->d_name);
        if (!pid || known_.unchanged(folder, *pid, entry->d_ino)) continue;
        const std::optional<Seen> seen = look(folder, *pid, entry->d_ino);
        if (!seen) continue;
        std::optional<PppdProcess> pppd = settled(folder, *pid, *seen, midStart);
        if (pppd) pppds.push_back(std::move(*pppd));
    }
    if (folder.starved()) return std::nullopt;
    known_.endScan();
    std::ranges::sort(midStart);
    midStart_ = std::move(midStart);
    return pppds;
}

std::optional<PppdProcess> PppdProcesses::settled(FolderReader& folder, pid_t pid, Seen seen,
                                                  std::vector<pid_t>& midStart) const {
    PppdProcess pppd = read(folder, pid, seen);
    for (int tries = 0; tries < rereads_.tries && isMidStart(folder, pppd, seen); ++tries) {
        rereads_.pause();
        const std::optional<Seen> again = seePppd(folder, pid);
        if (!again) return std::nullopt;  // it has become another program, or ended
        seen = *again;
        pppd = read(folder, pid, seen);
    }
    if (rereads_.leftToNextScan && isMidStart(folder, pppd, seen) &&
        !std::ranges::binary_search(midStart_, pid)) {
        midStart.push_back(pid);
        return std::nullopt;
    }
    return pppd;
}

PppdProcess PppdProcesses::read(FolderReader& folder, pid_t pid, const Seen& seen) const {
    PppdProcess pppd{pid, seen.stat.started,
                     argumentsOf(folder.read(fileOf(pid, "cmdline")).value_or("")), false};
    pppd.startersOwn = starter_ && PppdCommandLine(pppd.arguments).loadsPlugin(starter_->plugin) &&
                       isStarter(folder, seen.parent, starter_->program);
    return pppd;
}

// A command line that is not there, or not yet, while the process runs on; or a process the
// kernel names pppd that runs another program, which a child of pppd does between its new
// program file and its new name. A process whose main thread has ended shows no command line
// for good, and is no process caught at its start.
bool PppdProcesses::isMidStart(FolderReader& folder, const PppdProcess& pppd, const Seen& seen) {
    if (seen.stat.state == 'Z') return false;
    if (pppd.arguments.empty()) return true;
    if (!isNamed(folder, pppd.pid, kPppd)) return false;
    std::array<char, PATH_MAX> buffer;
    const std::optional<std::string_view> program = programName(folder, pppd.pid, buffer);
    return program && *program != kPppd;
}

// A process looked at in full: a pppd to read further, or one that is none, which is
// remembered where what told so can be told again at a glance (see KnownProcesses). The glance is
// opened before the process is read, so that whatever it does meanwhile shows at the next one.
std::optional<PppdProcesses::Seen> PppdProcesses::look(FolderReader& folder, pid_t pid,
                                                       ino_t inode) {
    ++fullLooks_;
    ProcessGlance glance = known_.glanceAt(folder.folder(), pid);
    std::array<char, kCommBytes> nameBuffer;
    const std::optional<std::string_view> name =
        glance.hasName() ? glance.name(nameBuffer) : kernelName(folder, pid, nameBuffer);
    if (name == kPppd) return seeRunningAsRoot(folder, pid);
    std::array<char, PATH_MAX> buffer;
    const std::optional<std::string_view> program = programName(folder, pid, buffer);
    if (program == kPppd) return seeRunningAsRoot(folder, pid);
    const std::optional<KnownProcesses::Kind> kind =
        program ? KnownProcesses::Kind::OtherProgram : withoutProgram(folder, pid);
    if (!name || !kind) return std::nullopt;
    if (*kind == KnownProcesses::Kind::KernelThread) {
        known_.remember(pid, inode, ProcessGlance(), *kind, *name);
        return std::nullopt;
    }
    // A program that can be read can be run anew under the same name: its memory must tell.
    if (!glance.hasName() || (program && !glance.keepsItsMemory())) return std::nullopt;
    if (!program) glance.forgetMemory();
    known_.remember(pid, inode, std::move(glance), *kind, *name);
    return std::nullopt;
}

// What a process whose program cannot be read may be remembered as: a kernel thread, or a
// process whose program is hidden from this one, which its name alone then tells. One whose
// main thread has ended, or that is ending, is looked at in full again: another of its threads
// may yet run a program, and take over its pid.
std::optional<KnownProcesses::Kind> PppdProcesses::withoutProgram(FolderReader& folder, pid_t pid) {
    const int error = folder.lastError();
    if (error == EACCES) return KnownProcesses::Kind::OtherProgram;
    if (error != ENOENT) return std::nullopt;
    const std::optional<std::string> line = folder.read(fileOf(pid, "stat"));
    const std::optional<StatLine> stat = line ? readStatLine(*line) : std::nullopt;
    if (!stat) return std::nullopt;
    if ((stat->flags & kKernelThread) != 0) return KnownProcesses::Kind::KernelThread;
    if (stat->state == 'Z' || (stat->flags & kExiting) != 0) return std::nullopt;
    return KnownProcesses::Kind::OtherProgram;
}

bool PppdProcesses::isPppd(pid_t pid) const {
    const FileDescriptor procFd(::open(procFolder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!procFd.valid()) return false;
    FolderReader folder(procFd.get());
    return seePppd(folder, pid).has_value();
}

std::optional<PppdProcesses::Seen> PppdProcesses::seePppd(FolderReader& folder, pid_t pid) {
    if (!isNamed(folder, pid, kPppd) && !runsFileNamed(folder, pid, kPppd)) return std::nullopt;
    return seeRunningAsRoot(folder, pid);
}

// A process counts until it is ending: every thread of it has begun to exit, or is a zombie.
// The main thread of a process may end while the others run on, and the kernel then shows the
// whole process as that thread: exiting, then a zombie.
std::optional<PppdProcesses::Seen> PppdProcesses::seeRunningAsRoot(FolderReader& folder,
                                                                   pid_t pid) {
    const std::optional<std::string> status = folder.read(fileOf(pid, "status"));
    if (!status) return std::nullopt;
    const auto uids = statusNumbers<2>(*status, "Uid");
    const auto threads = statusNumbers<1>(*status, "Threads");
    const auto parent = statusNumbers<1>(*status, "PPid");
    if (!uids || (*uids)[1] != 0) return std::nullopt;
    const std::optional<std::string> line = folder.read(fileOf(pid, "stat"));
    const std::optional<StatLine> stat = line ? readStatLine(*line) : std::nullopt;
    if (!stat) return std::nullopt;
    const unsigned long threadCount = threads ? (*threads)[0] : 1;
    const bool ending = stat->state == 'Z' || (stat->flags & kExiting) != 0;
    if (ending && threadCount <= 1) return std::nullopt;
    return Seen{parent ? static_cast<pid_t>((*parent)[0]) : 0, *stat};
}

bool PppdProcesses::isNamed(FolderReader& folder, pid_t pid, std::string_view name) {
    std::array<char, kCommBytes> buffer;
    return kernelName(folder, pid, buffer) == name;
}

std::optional<std::string_view> PppdProcesses::kernelName(FolderReader& folder, pid_t pid,
                                                          std::span<char> buffer) {
    std::optional<std::string_view> comm = folder.readOnce(fileOf(pid, "comm"), buffer);
    if (comm && comm->ends_with('\n')) comm->remove_suffix(1);
    return comm;
}

bool PppdProcesses::runsFileNamed(FolderReader& folder, pid_t pid, std::string_view name) {
    std::array<char, PATH_MAX> buffer;
    return programName(folder, pid, buffer) == name;
}

// The file name of the program a process runs; nothing where this process may not read it.
std::optional<std::string_view> PppdProcesses::programName(FolderReader& folder, pid_t pid,
                                                           std::span<char> buffer) {
    const std::optional<std::string_view> program = folder.readLink(fileOf(pid, "exe"), buffer);
    if (!program) return std::nullopt;
    return fileName(*program);
}

// The starter itself: it is named so by the kernel, runs as root, and, where this process may
// read which program it runs, that is a file of the same name too, so that no other program
// started under that name passes for it.
bool PppdProcesses::isStarter(FolderReader& folder, pid_t pid, std::string_view name) {
    if (pid <= 0 || !isNamed(folder, pid, name)) return false;
    std::array<char, PATH_MAX> buffer;
    const std::optional<std::string_view> program = programName(folder, pid, buffer);
    if (program && *program != name) return false;
    return seeRunningAsRoot(folder, pid).has_value();
}

}  // namespace platform::linux_backend
