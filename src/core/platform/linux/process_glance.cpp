// SPDX-License-Identifier: MIT
#include "platform/linux/process_glance.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace platform::linux_backend {
namespace {

// One entry of a page map: the page at address 0, which no program maps, so that reading it
// touches none of the process's pages.
constexpr std::size_t kPageMapEntry = sizeof(std::uint64_t);

FileDescriptor openIn(int folderFd, pid_t pid, const char* file) {
    const std::string path = std::to_string(pid) + '/' + file;
    return FileDescriptor(::openat(folderFd, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
}

}  // namespace

ProcessGlance ProcessGlance::open(int folderFd, pid_t pid) {
    ProcessGlance glance;
    glance.name_ = openIn(folderFd, pid, "comm");
    if (glance.name_.valid()) glance.memory_ = openIn(folderFd, pid, "pagemap");
    return glance;
}

std::optional<std::string_view> ProcessGlance::name(std::span<char> buffer) const {
    if (!name_.valid()) return std::nullopt;
    const ssize_t got = ::pread(name_.get(), buffer.data(), buffer.size(), 0);
    if (got <= 0) return std::nullopt;
    std::string_view name(buffer.data(), static_cast<std::size_t>(got));
    if (name.ends_with('\n')) name.remove_suffix(1);
    return name;
}

bool ProcessGlance::keepsItsMemory() const {
    if (!memory_.valid()) return false;
    std::uint64_t entry = 0;
    return ::pread(memory_.get(), &entry, kPageMapEntry, 0) == static_cast<ssize_t>(kPageMapEntry);
}

}  // namespace platform::linux_backend
