// SPDX-License-Identifier: MIT
#include "platform/linux/folder_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/file_descriptor.h"

namespace platform::linux_backend {

std::optional<std::string> FolderReader::read(const std::string& path) {
    const FileDescriptor fd(open(path));
    if (!fd.valid()) return std::nullopt;
    std::string content;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got > 0) {
            content.append(chunk, static_cast<std::size_t>(got));
        } else if (got == 0) {
            return content;
        } else if (errno != EINTR) {
            note(errno);
            return std::nullopt;
        }
    }
}

std::optional<std::string_view> FolderReader::readOnce(const std::string& path,
                                                       std::span<char> buffer) {
    const FileDescriptor fd(open(path));
    if (!fd.valid()) return std::nullopt;
    const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
    if (got < 0) {
        note(errno);
        return std::nullopt;
    }
    return std::string_view(buffer.data(), static_cast<std::size_t>(got));
}

std::optional<std::string_view> FolderReader::readLink(const std::string& path,
                                                       std::span<char> buffer) {
    const ssize_t got = ::readlinkat(folderFd_, path.c_str(), buffer.data(), buffer.size());
    if (got < 0) {
        note(errno);
        return std::nullopt;
    }
    return std::string_view(buffer.data(), static_cast<std::size_t>(got));
}

int FolderReader::open(const std::string& path) {
    const int fd = ::openat(folderFd_, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) note(errno);
    return fd;
}

void FolderReader::note(int error) {
    lastError_ = error;
    if (error == EMFILE || error == ENFILE || error == ENOMEM || error == ENOBUFS) starved_ = true;
}

}  // namespace platform::linux_backend
