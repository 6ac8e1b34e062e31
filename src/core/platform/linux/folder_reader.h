// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform::linux_backend {

// Reads the small files of one system folder (the process folder, the network links) with plain
// system calls: they are read for every process on every listing, where streams and paths would
// cost more than the reading itself. A file that is not there, or that this process may not
// read, is absent. A read that failed for want of descriptors or memory leaves the reader
// starved, so that a listing never passes off what it could not read as nothing there.
class FolderReader {
  public:
    explicit FolderReader(int folderFd) : folderFd_(folderFd) {}

    // The whole file.
    std::optional<std::string> read(const std::string& path);
    // What one read into the buffer gives: for a small file the kernel hands over whole at the
    // first read, where the read that would only find its end costs as much again.
    std::optional<std::string_view> readOnce(const std::string& path, std::span<char> buffer);
    // Where a symbolic link points, as far as the buffer holds.
    std::optional<std::string_view> readLink(const std::string& path, std::span<char> buffer);

    // The folder's own descriptor, which stays the caller's.
    int folder() const { return folderFd_; }
    bool starved() const { return starved_; }
    // The error of the last open, read or link that failed.
    int lastError() const { return lastError_; }

  private:
    int open(const std::string& path);
    void note(int error);

    int folderFd_;
    bool starved_ = false;
    int lastError_ = 0;
};

}  // namespace platform::linux_backend
