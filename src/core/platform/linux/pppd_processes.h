// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/linux/known_processes.h"
#include "platform/linux/pppd_starter.h"

namespace platform::linux_backend {

class FolderReader;
class ProcessEvents;

// How PppdProcesses reads again a process caught in the middle of its start.
struct MidStartRereads {
    int tries = 3;
    std::function<void()> pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };
    // Whether one that still reads so after the tries is left out of this list, and the next
    // list scans again (where the kernel's process events run).
    bool leftToNextScan = false;
};

// A running pppd as the process folder shows it.
struct PppdProcess {
    pid_t pid = 0;
    unsigned long long started = 0;  // clock ticks since boot
    std::vector<std::string> arguments;
    // Started by the list's PppdStarter for a connection that program lists as its own.
    bool startersOwn = false;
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
// A scan of the folder looks in full only at a process it has not seen before, or that has
// changed since: a new pid, or one whose process has ended and left it to another, a new name
// (an exec or a rename) or a new program under the same name (see KnownProcesses). Of the others
// it reads one or two small things each, through descriptors kept open on them; of a kernel
// thread, which runs no program and never will, one look at its program, which it still has
// none of. A full look reads the kernel name, and the program where that is not pppd; the rest
// only of a pppd, and a pppd, or a process named so or running the pppd program, is looked at in
// full at every scan, so that its user, its state and its command line are always as they are
// now. Each list scans the folder afresh, but on the machine's /proc where the kernel tells this
// process of every process that starts, runs another program, is renamed, changes its user or
// ends (see ProcessEvents): there the folder is scanned after such a change alone, and the last
// list holds meanwhile.
//
// A process caught in the middle of becoming a pppd is looked at again before it is judged. The
// kernel gives a process that runs a new program its new memory, its program file and its name
// before it lays the new program's arguments there: in between, a process that the kernel
// already shows as pppd has an empty command line, and a process still named pppd (a child of
// pppd on its way to run a script) may run another program already. Such a process is read
// again, whole, a few times a few milliseconds apart within the same scan; and on the machine's
// /proc, where the kernel tells of the program's start once its arguments are there, one that
// still reads so is left to the next scan. Only what still reads so then is listed as it reads:
// a pppd with an empty command line, which no peer describes.
class PppdProcesses {
  public:
    // The pppds that `starter` starts are told apart (PppdProcess::startersOwn).
    explicit PppdProcesses(std::filesystem::path procFolder, MidStartRereads rereads = {},
                           std::optional<PppdStarter> starter = std::nullopt);
    ~PppdProcesses();
    PppdProcesses(const PppdProcesses&) = delete;
    PppdProcesses& operator=(const PppdProcesses&) = delete;

    // Every pppd, in no particular order; nothing when the folder could not be read whole (it
    // cannot be opened, or descriptors or memory ran out on the way).
    std::optional<std::vector<PppdProcess>> list();
    // The next list() reads the processes afresh, whatever the events told.
    void scanAgain() { lastList_.reset(); }
    // Whether the process of this pid is a pppd now.
    bool isPppd(pid_t pid) const;
    // Whether every change that may make or end a pppd is told now (the kernel's process events
    // come, and no process is left to the next scan), and whom to tell.
    bool toldOfChanges() const;
    void onChanged(std::function<void()> changed);

    // How many processes the scans have looked at in full since the start: what the knowledge
    // kept between them saves.
    std::size_t fullLooks() const { return fullLooks_; }
    // How many processes are known between two scans.
    std::size_t known() const { return known_.size(); }

  private:
    struct Seen;
    std::optional<std::vector<PppdProcess>> scanFolder();
    // The pppd of that pid as it reads once it has settled (see MidStartRereads); nothing when it
    // is none, or is left to the next scan (then added to `midStart`).
    std::optional<PppdProcess> settled(FolderReader& folder, pid_t pid, Seen seen,
                                       std::vector<pid_t>& midStart) const;
    PppdProcess read(FolderReader& folder, pid_t pid, const Seen& seen) const;
    static bool isMidStart(FolderReader& folder, const PppdProcess& pppd, const Seen& seen);
    std::optional<Seen> look(FolderReader& folder, pid_t pid, ino_t inode);
    static std::optional<KnownProcesses::Kind> withoutProgram(FolderReader& folder, pid_t pid);
    static std::optional<Seen> seePppd(FolderReader& folder, pid_t pid);
    static std::optional<Seen> seeRunningAsRoot(FolderReader& folder, pid_t pid);
    static bool isNamed(FolderReader& folder, pid_t pid, std::string_view name);
    static std::optional<std::string_view> kernelName(FolderReader& folder, pid_t pid,
                                                      std::span<char> buffer);
    static bool runsFileNamed(FolderReader& folder, pid_t pid, std::string_view name);
    static std::optional<std::string_view> programName(FolderReader& folder, pid_t pid,
                                                       std::span<char> buffer);
    static bool isStarter(FolderReader& folder, pid_t pid, std::string_view program);

    std::filesystem::path procFolder_;
    MidStartRereads rereads_;
    std::optional<PppdStarter> starter_;
    // The processes left to this scan by the last one, in order.
    std::vector<pid_t> midStart_;
    // The processes that are no pppd, as the last scans found them.
    KnownProcesses known_;
    std::size_t fullLooks_ = 0;
    // On the machine's /proc: whether a process has changed since the last scan.
    std::unique_ptr<ProcessEvents> events_;
    std::optional<std::vector<PppdProcess>> lastList_;
};

}  // namespace platform::linux_backend
