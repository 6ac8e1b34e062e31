// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::linux_backend {

class FolderReader;
class ProcessEvents;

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
// A scan of the folder is cheap: the kernel name, and the program where that
// is not pppd, are all that is read of most processes; the rest only of a pppd. A kernel thread,
// which runs no program and never will, is told at the next scan by one look at its program,
// which it still has none of: as many as half of a machine's processes are kernel threads.
// Each list scans the folder afresh, but on the machine's /proc where the kernel tells this
// process of every process that starts, runs another program, is renamed, changes its user or
// ends (see ProcessEvents): there the folder is scanned after such a change alone, and the last
// list holds meanwhile.
class PppdProcesses {
  public:
    explicit PppdProcesses(std::filesystem::path procFolder);
    ~PppdProcesses();
    PppdProcesses(const PppdProcesses&) = delete;
    PppdProcesses& operator=(const PppdProcesses&) = delete;

    // Every pppd, in no particular order; nothing when the folder could not be read whole (it
    // cannot be opened, or descriptors or memory ran out on the way).
    std::optional<std::vector<PppdProcess>> list();
    // Whether the process of this pid is a pppd now.
    bool isPppd(pid_t pid) const;

  private:
    struct Seen;
    std::optional<std::vector<PppdProcess>> scanFolder();
    std::optional<Seen> look(FolderReader& folder, pid_t pid,
                             std::vector<pid_t>& kernelThreads) const;
    static std::optional<Seen> seePppd(FolderReader& folder, pid_t pid);
    static std::optional<Seen> seeRunningAsRoot(FolderReader& folder, pid_t pid);
    static bool isNamed(FolderReader& folder, pid_t pid, std::string_view name);
    static bool runsFileNamed(FolderReader& folder, pid_t pid, std::string_view name);
    static std::optional<std::string_view> programName(FolderReader& folder, pid_t pid,
                                                       std::span<char> buffer);
    static bool isNetworkManager(FolderReader& folder, pid_t pid);
    static bool runsNoProgram(FolderReader& folder, pid_t pid);
    static bool isKernelThread(FolderReader& folder, pid_t pid);

    std::filesystem::path procFolder_;
    // The kernel threads of the last scan, in order.
    std::vector<pid_t> kernelThreads_;
    // On the machine's /proc: whether a process has changed since the last scan.
    std::unique_ptr<ProcessEvents> events_;
    std::optional<std::vector<PppdProcess>> lastList_;
};

}  // namespace platform::linux_backend
