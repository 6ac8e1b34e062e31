// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::linux_backend {

class FolderReader;

// A running pppd as the process folder shows it.
struct PppdProcess {
    pid_t pid = 0;
    unsigned long long started = 0;  // clock ticks since boot
    std::vector<std::string> arguments;
    // Started by NetworkManager for a connection of its own: it loads NetworkManager's plugin
    // and its parent is NetworkManager, running as root.
    bool networkManagers = false;
};

// The pppd processes of a process folder (/proc, or a test's stand-in for it).
//
// A process is a pppd when it runs with effective user id 0, as pppd must, and either the kernel
// names it pppd (its comm: the name of the file it was started from, which its argument vector
// cannot change) or the program it runs is a file named pppd, which tells a pppd started through
// a link of another name wherever this process may read which program another one runs (root
// may). A look-alike that an ordinary user starts is none. A zombie, all of whose threads have
// ended, is a pppd no longer.
//
// The folder is scanned afresh each time, cheaply: the kernel name, and the program where that
// is not pppd, are all that is read of most processes; the rest only of a pppd.
class PppdProcesses {
  public:
    explicit PppdProcesses(std::filesystem::path procFolder);

    // Every pppd, in no particular order; nothing when the folder could not be read whole (it
    // cannot be opened, or descriptors or memory ran out on the way).
    std::optional<std::vector<PppdProcess>> list() const;
    // Whether the process of this pid is a pppd now.
    bool isPppd(pid_t pid) const;

  private:
    struct Seen;
    static std::optional<Seen> seePppd(FolderReader& folder, pid_t pid);
    static std::optional<Seen> seeRunningAsRoot(FolderReader& folder, pid_t pid);
    static bool isNamed(FolderReader& folder, pid_t pid, std::string_view name);
    static bool runsFileNamed(FolderReader& folder, pid_t pid, std::string_view name);
    static std::optional<std::string_view> programName(FolderReader& folder, pid_t pid,
                                                       std::span<char> buffer);
    static bool isNetworkManager(FolderReader& folder, pid_t pid);

    std::filesystem::path procFolder_;
};

}  // namespace platform::linux_backend
