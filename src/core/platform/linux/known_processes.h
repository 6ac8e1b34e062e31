// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/linux/folder_reader.h"
#include "platform/linux/process_glance.h"

namespace platform::linux_backend {

// What the scans of a process folder have found out about the processes that are no pppd, kept
// from one scan to the next, so that a scan looks in full only at a process that is new or has
// changed, and glances at the others (see ProcessGlance): one read of its kernel name, and one
// of its page map where it has one.
//
// A process is known by its pid and the inode of its folder, which the kernel makes anew for the
// process that takes over a pid, and by the descriptors kept on it, which fail once it has
// ended. It stays known while it keeps its name, and its memory where that can be read: a kernel
// thread, which never runs a program, while it still runs none, whatever it calls itself (a
// worker's name tells what it works at): one look at its program, and no descriptor kept. Any
// change, and a process the last scan did not see, is forgotten, its descriptors closed.
//
// The descriptors kept stay in the lower half of this process's allowance of them: the kernel
// gives the lowest number free, so one numbered beyond it tells that the lower half is full, and
// is given back. A process beyond that is looked at in full at every scan, as with no knowledge
// at all.
class KnownProcesses {
  public:
    enum class Kind {
        KernelThread,
        // Runs a program that is not pppd, under another name than pppd.
        OtherProgram,
    };

    // A scan starts: what it does not see by its end is forgotten then.
    void beginScan();
    // Whether the process of this pid and folder is known and unchanged, and so no pppd; it is
    // then seen by this scan. A known process that has changed is forgotten.
    bool unchanged(FolderReader& processes, pid_t pid, ino_t folder);
    // A glance opened on the process of that pid in the folder, where the descriptors it needs
    // may be kept; none otherwise.
    ProcessGlance glanceAt(int folderFd, pid_t pid);
    // What a full look found of a process that is no pppd: its glance, opened before the look
    // (none for a kernel thread), and its name as the glance read it during the look.
    void remember(pid_t pid, ino_t folder, ProcessGlance glance, Kind kind, std::string_view name);
    // The scan has seen the whole folder: the processes it did not see have ended.
    void endScan();

    std::size_t size() const { return known_.size(); }

  private:
    struct Known {
        ino_t folder;
        ProcessGlance glance;
        Kind kind;
        std::string name;
        unsigned int scan;
    };
    static bool stillTheSame(FolderReader& processes, pid_t pid, const Known& known);

    std::unordered_map<pid_t, Known> known_;
    int ceiling_ = 0;    // the first descriptor number not kept
    bool full_ = false;  // whether this scan has met the ceiling
    unsigned int scan_ = 0;
};

}  // namespace platform::linux_backend
