// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace platform::linux_backend {

// A program that starts pppds for connections it lists as its own, as a backend beside the pppd
// backend tells it: such a pppd loads the program's plugin, and its parent is that program,
// running as root.
struct PppdStarter {
    // The kernel's name of the process (at most 15 bytes), and the file name of the program it
    // runs where that may be read, so that no other program started under the name passes.
    std::string program;
    // The file name of the plugin its pppds load.
    std::string plugin;
};

}  // namespace platform::linux_backend
