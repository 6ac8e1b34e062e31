// SPDX-License-Identifier: MIT
#include "platform/linux/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/file_descriptor.h"

namespace platform::linux_backend {
namespace {

BoundedFile missingOrUnreadable() {
    const bool missing = errno == ENOENT || errno == ENOTDIR;
    return {missing ? BoundedFile::State::Absent : BoundedFile::State::Unreadable, {}};
}

}  // namespace

// Looked at before it is opened, since opening a device may act on it (a serial line raises its
// modem's lines); opened without blocking in case it has been replaced by a FIFO meanwhile, and
// looked at again through the descriptor. A file that grows past the limit while it is read is
// too large as well.
BoundedFile BoundedFile::read(const std::filesystem::path& path, std::size_t limit) {
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) return missingOrUnreadable();
    if (!S_ISREG(named.st_mode)) return {State::Unreadable, {}};
    if (static_cast<std::size_t>(named.st_size) > limit) return {State::TooLarge, {}};
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) return missingOrUnreadable();
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return {State::Unreadable, {}};
    BoundedFile file{State::Read, {}};
    char chunk[16384];
    while (file.content.size() <= limit) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {State::Unreadable, {}};
        if (n == 0) break;
        file.content.append(chunk, static_cast<std::size_t>(n));
    }
    if (file.content.size() > limit) return {State::TooLarge, {}};
    return file;
}

}  // namespace platform::linux_backend
