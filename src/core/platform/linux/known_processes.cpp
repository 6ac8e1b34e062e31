// SPDX-License-Identifier: MIT
#include "platform/linux/known_processes.h"

#include <limits.h>
#include <sys/resource.h>

#include <array>
#include <cerrno>
#include <string>
#include <utility>

namespace platform::linux_backend {
namespace {

constexpr std::size_t kNameBytes = 64;  // the kernel's name is at most 15 bytes and a newline

// Half of this process's allowance of descriptors, so that the glances never take what the rest
// of the program, or a full look at a process, needs.
int halfTheAllowance() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur / 2 > INT_MAX) return INT_MAX;
    return static_cast<int>(limit.rlim_cur / 2);
}

}  // namespace

void KnownProcesses::beginScan() {
    ++scan_;
    ceiling_ = halfTheAllowance();
    full_ = false;
}

bool KnownProcesses::unchanged(FolderReader& processes, pid_t pid, ino_t folder) {
    const auto known = known_.find(pid);
    if (known == known_.end()) return false;
    if (known->second.folder != folder || !stillTheSame(processes, pid, known->second)) {
        known_.erase(known);
        return false;
    }
    known->second.scan = scan_;
    return true;
}

bool KnownProcesses::stillTheSame(FolderReader& processes, pid_t pid, const Known& known) {
    if (known.kind == Kind::KernelThread) {
        std::array<char, PATH_MAX> program;
        return !processes.readLink(std::to_string(pid) + "/exe", program) &&
               processes.lastError() == ENOENT;
    }
    std::array<char, kNameBytes> buffer;
    const std::optional<std::string_view> name = known.glance.name(buffer);
    if (!name || *name != known.name) return false;
    return !known.glance.hasMemory() || known.glance.keepsItsMemory();
}

ProcessGlance KnownProcesses::glanceAt(int folderFd, pid_t pid) {
    if (full_) return {};
    ProcessGlance glance = ProcessGlance::open(folderFd, pid);
    if (glance.highestDescriptor() < ceiling_) return glance;
    full_ = true;
    return {};
}

void KnownProcesses::remember(pid_t pid, ino_t folder, ProcessGlance glance, Kind kind,
                              std::string_view name) {
    known_.insert_or_assign(pid, Known{folder, std::move(glance), kind, std::string(name), scan_});
}

void KnownProcesses::endScan() {
    std::erase_if(known_, [this](const auto& known) { return known.second.scan != scan_; });
}

}  // namespace platform::linux_backend
