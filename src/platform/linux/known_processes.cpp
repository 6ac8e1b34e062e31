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
// The most descriptors one process's glance takes.
constexpr std::size_t kGlanceDescriptors = 2;

// Half of this process's allowance of descriptors, so that the glances never take what the rest
// of the program, or a full look at a process, needs.
std::size_t halfTheAllowance() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
    return static_cast<std::size_t>(limit.rlim_cur / 2);
}

}  // namespace

void KnownProcesses::beginScan() {
    ++scan_;
    allowance_ = halfTheAllowance();
}

bool KnownProcesses::unchanged(FolderReader& processes, pid_t pid, ino_t folder) {
    const auto known = known_.find(pid);
    if (known == known_.end()) return false;
    if (known->second.folder != folder || !stillTheSame(processes, pid, known->second)) {
        forget(known);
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

bool KnownProcesses::hasRoom() const {
    return descriptors_ + kGlanceDescriptors <= allowance_;
}

void KnownProcesses::remember(pid_t pid, ino_t folder, ProcessGlance glance, Kind kind,
                              std::string_view name) {
    if (const auto known = known_.find(pid); known != known_.end()) forget(known);
    descriptors_ += static_cast<std::size_t>(glance.descriptors());
    known_.emplace(pid, Known{folder, std::move(glance), kind, std::string(name), scan_});
}

void KnownProcesses::endScan() {
    for (auto known = known_.begin(); known != known_.end();) {
        const auto next = std::next(known);
        if (known->second.scan != scan_) forget(known);
        known = next;
    }
}

void KnownProcesses::forget(std::unordered_map<pid_t, Known>::iterator known) {
    descriptors_ -= static_cast<std::size_t>(known->second.glance.descriptors());
    known_.erase(known);
}

}  // namespace platform::linux_backend
