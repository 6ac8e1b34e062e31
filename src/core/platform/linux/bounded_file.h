// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace platform::linux_backend {

// A file read whole, but only a regular one and only up to a limit, so that a name that leads to
// a FIFO, a device, /dev/zero or a file of gigabytes neither blocks nor fills the memory: such a
// file is told apart from one that was read, and from one that is not there. Links are followed,
// as the programs that read these files follow them.
struct BoundedFile {
    enum class State { Read, Absent, Unreadable, TooLarge };

    State state = State::Absent;
    std::string content;  // what was read, when it was

    static BoundedFile read(const std::filesystem::path& path, std::size_t limit);
};

}  // namespace platform::linux_backend
