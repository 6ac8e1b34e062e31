// SPDX-License-Identifier: MIT
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <QString>
#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "guard/authorized_list.h"

namespace guard {

// Reads a list of authorized connections line by line, the snapshot and an administrator's list
// alike. A line ends at CR LF, at a CR alone or at an LF alone, the terminator is not part of it,
// and a last line without one is still a line, so a list saved by any editor reads the same. A
// UTF-8 byte-order mark at the start of the file is an editor's, not part of the first name. Memory
// stays bounded however long a line is: a line longer than any entry name is consumed unstored.
// Only a regular file of at most kMaxFileBytes is read, so a FIFO, a device, a folder or a huge
// file put in its place cannot block or flood the watch; such a file counts as one that cannot be
// opened. A file that grows while it is read ends at that size.
class AuthorizedFileReader {
  public:
    // Far above any phonebook: 65,000 names of 256 bytes.
    static constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

    AuthorizedFileReader() = default;
    AuthorizedFileReader(const AuthorizedFileReader&) = delete;
    AuthorizedFileReader& operator=(const AuthorizedFileReader&) = delete;
    ~AuthorizedFileReader();

    // The list the program wrote itself; a link in its place is followed, or refused.
    bool open(const QString& path, LinkInPlace link = LinkInPlace::Followed);
    // An administrator's list: used only while the file and its folder belong to `owner` (root)
    // and neither may be written by its group or by others, so that no one else can have put a
    // name in it.
    ListProblem openAdministrators(const QString& path, uid_t owner = 0);

    bool atEnd();
    // The next line, or nothing for a line too long to be an entry name.
    std::optional<std::string> readLine();
    // Whether the file was written while it was read, or holds more than was read: what was
    // read may be a write caught half-way.
    bool changedWhileRead();

  private:
    ListProblem checkAndKeep(int fd, std::optional<uid_t> owner);
    bool fill();
    std::optional<char> peek();
    void skip() { ++position_; }

    int fd_ = -1;
    struct stat opened_ {};
    // Left uncleared: only what a read put there is looked at, and a reader is made at every
    // check.
    std::array<char, 64 * 1024> buffer_;
    std::size_t position_ = 0;
    std::size_t length_ = 0;
    std::size_t total_ = 0;
};

}  // namespace guard
