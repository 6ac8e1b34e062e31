// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>

#include "platform/linux/file_descriptor.h"

namespace platform::linux_backend {

// Descriptors kept open on one process of the process folder, so that a later scan can tell
// with one or two reads whether it is still the process it was and still runs the same program,
// instead of walking its files' paths again.
//
// The kernel ties a descriptor of /proc/PID/... to the process it was opened on, not to its pid:
// once that process has ended and been reaped, a read fails, even when another process has the
// pid since. Its kernel name (comm) is read again through one: an exec or a rename changes it.
// An exec under the very name the process already had (through a link named so) leaves it
// alone, but replaces the process's memory, and a descriptor of its page map (pagemap), bound
// at its opening to the memory the process then had, reads nothing once that memory is gone,
// after an exec or once the process has ended, and refuses a read of the wrong size while it
// lives: that refusal is the whole read, and the cheapest the kernel answers. Only a
// process whose program this one may read (as root may of any process) has a page map this one
// may open; where it may not, its program is hidden from this one anyway, and its name is all
// that tells.
class ProcessGlance {
  public:
    ProcessGlance() = default;
    // Both descriptors, where they can be opened, on the process of that pid in the folder.
    static ProcessGlance open(int folderFd, pid_t pid);

    // The kernel name as it reads now, without its newline; nothing when the process has ended.
    std::optional<std::string_view> name(std::span<char> buffer) const;
    // Whether the memory it had when the page map was opened is still its own; false without one.
    bool keepsItsMemory() const;
    bool hasName() const { return name_.valid(); }
    bool hasMemory() const { return memory_.valid(); }
    // Lets the page map go, as for a process whose memory tells nothing (a kernel thread).
    void forgetMemory() { memory_ = FileDescriptor(); }
    // The highest number of its descriptors, -1 without any.
    int highestDescriptor() const { return std::max(name_.get(), memory_.get()); }

  private:
    FileDescriptor name_;
    FileDescriptor memory_;
};

}  // namespace platform::linux_backend
