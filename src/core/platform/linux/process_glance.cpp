// SPDX-License-Identifier: MIT
#include "platform/linux/process_glance.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform::linux_backend {
namespace {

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

// One byte, which a page map refuses, as not one of its eight-byte entries, while the memory it
// was opened on lives, and answers with nothing once that memory is gone: the kernel looks at the
// memory before the read's size, so that the page map itself is never walked.
bool ProcessGlance::keepsItsMemory() const {
    if (!memory_.valid()) return false;
    char byte = 0;
    return ::pread(memory_.get(), &byte, 1, 0) < 0 && errno == EINVAL;
}

}  // namespace platform::linux_backend
