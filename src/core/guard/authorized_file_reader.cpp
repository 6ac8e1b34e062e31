// SPDX-License-Identifier: MIT
#include "guard/authorized_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/ras.h"

namespace guard {

AuthorizedFileReader::~AuthorizedFileReader() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {

// An editor's mark of UTF-8 at the very start of the file, which is no part of the first name.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;  // a FIFO never waits for a writer

bool ownedSafely(const struct stat& status, uid_t owner) {
    return status.st_uid == owner && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

bool AuthorizedFileReader::open(const QString& path, LinkInPlace link) {
    const int flags = kOpenFlags | (link == LinkInPlace::Replaced ? O_NOFOLLOW : 0);
    return checkAndKeep(::open(QFile::encodeName(path).constData(), flags), std::nullopt) ==
           ListProblem::None;
}

ListProblem AuthorizedFileReader::openAdministrators(const QString& path, uid_t owner) {
    const QFileInfo file(path);
    const int folder = ::open(QFile::encodeName(file.absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return errno == ENOENT ? ListProblem::Missing : ListProblem::Unreadable;
    struct stat status {};
    const bool safeFolder = ::fstat(folder, &status) == 0 && ownedSafely(status, owner);
    // Opened inside the folder just checked, so that the folder cannot be swapped in between.
    const int fd =
        safeFolder ? ::openat(folder, QFile::encodeName(file.fileName()).constData(), kOpenFlags)
                   : -1;
    const int openError = errno;
    ::close(folder);
    if (!safeFolder) return ListProblem::Unsafe;
    if (fd < 0) return openError == ENOENT ? ListProblem::Missing : ListProblem::Unreadable;
    return checkAndKeep(fd, owner);
}

ListProblem AuthorizedFileReader::checkAndKeep(int fd, std::optional<uid_t> owner) {
    if (fd < 0) return ListProblem::Unreadable;
    struct stat status {};
    ListProblem problem = ListProblem::None;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::size_t>(status.st_size) > kMaxFileBytes) {
        problem = ListProblem::Unreadable;
    } else if (owner && !ownedSafely(status, *owner)) {
        problem = ListProblem::Unsafe;
    }
    if (problem != ListProblem::None) {
        ::close(fd);
        return problem;
    }
    fd_ = fd;
    opened_ = status;
    return ListProblem::None;
}

bool AuthorizedFileReader::changedWhileRead() {
    struct stat now {};
    if (fd_ < 0 || ::fstat(fd_, &now) != 0) return fd_ >= 0;
    const auto same = [](const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return now.st_size != opened_.st_size || !same(now.st_mtim, opened_.st_mtim) ||
           !same(now.st_ctim, opened_.st_ctim) ||
           (total_ < kMaxFileBytes && total_ != static_cast<std::size_t>(now.st_size));
}

bool AuthorizedFileReader::fill() {
    if (fd_ < 0 || total_ >= kMaxFileBytes) return false;
    const std::size_t wanted = std::min(buffer_.size(), kMaxFileBytes - total_);
    ssize_t got;
    do {
        got = ::read(fd_, buffer_.data(), wanted);
    } while (got < 0 && errno == EINTR);
    // A read error ends the file: what was read so far is all there is.
    const bool first = total_ == 0;
    position_ = 0;
    length_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    total_ += length_;
    if (first && std::string_view(buffer_.data(), length_).starts_with(kByteOrderMark))
        position_ = kByteOrderMark.size();
    return position_ < length_;
}

std::optional<char> AuthorizedFileReader::peek() {
    if (position_ == length_ && !fill()) return std::nullopt;
    return buffer_[position_];
}

bool AuthorizedFileReader::atEnd() {
    return !peek().has_value();
}

std::optional<std::string> AuthorizedFileReader::readLine() {
    std::string line;
    bool tooLong = false;
    while (position_ < length_ || fill()) {
        const char* start = buffer_.data() + position_;
        const std::size_t available = length_ - position_;
        const char* end = start + available;
        const char* terminator =
            std::find_if(start, end, [](char c) { return c == '\r' || c == '\n'; });
        const auto taken = static_cast<std::size_t>(terminator - start);
        const std::size_t room = platform::kEntryNameMaxLength - line.size();
        line.append(start, std::min(taken, room));
        tooLong = tooLong || taken > room;
        position_ += taken;
        if (terminator != end) {
            skip();
            if (*terminator == '\r' && peek() == '\n') skip();
            break;
        }
    }
    if (tooLong) return std::nullopt;
    return line;
}

}  // namespace guard
