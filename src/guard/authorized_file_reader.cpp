// SPDX-License-Identifier: MIT
#include "guard/authorized_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/ras.h"

namespace guard {

// Hands out a list of names line by line from a fixed buffer. Both ways of opening end in
// checkAndKeep, which judges the open descriptor and stores it only if it passes; the destructor
// closes it. readLine, peek and atEnd then draw their bytes through fill, sharing position_,
// length_ and total_. Make one reader per file, since total_ counts over the reader's whole life.
AuthorizedFileReader::~AuthorizedFileReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool AuthorizedFileReader::open(const QString& path) {
    // Non-blocking, so that opening a FIFO never waits for a writer.
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return false;
    struct stat status {};
    if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::size_t>(status.st_size) > kMaxFileBytes) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

bool AuthorizedFileReader::fill() {
    if (fd_ < 0 || total_ >= kMaxFileBytes) return false;
    // Capped by what is left of the limit, so total_ can never pass kMaxFileBytes.
    const std::size_t wanted = std::min(buffer_.size(), kMaxFileBytes - total_);
    ssize_t got;
    do {
        got = ::read(fd_, buffer_.data(), wanted);
    } while (got < 0 && errno == EINTR);
    // A read error ends the file: what was read so far is all there is.
    position_ = 0;
    length_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    total_ += length_;
    return length_ > 0;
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
        const auto* cr = static_cast<const char*>(std::memchr(start, '\r', available));
        const std::size_t taken = cr != nullptr ? static_cast<std::size_t>(cr - start) : available;
        const std::size_t room = platform::kEntryNameMaxLength - line.size();
        line.append(start, std::min(taken, room));
        tooLong = tooLong || taken > room;
        position_ += taken;
        if (cr != nullptr) {
            skip();
            if (peek() == '\n') skip();
            break;
        }
    }
    if (tooLong) return std::nullopt;
    return line;
}

}  // namespace guard
