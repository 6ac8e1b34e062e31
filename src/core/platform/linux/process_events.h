// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/linux/file_descriptor.h"

namespace platform::linux_backend {

// Tells whether any process may have become, or stopped being, a pppd since the last look, from
// the kernel's process events (the process events connector, over netlink): a process that
// starts, runs another program, is renamed or changes its effective user, or that ends. Threads
// that start, end or are renamed leave their process as it was, and are not told, but in the
// processes watched: the pppds listed, one of which may end with its last thread, after its
// main one.
//
// Only a process with CAP_NET_ADMIN in the machine's own process and user namespaces gets these
// events; the kernel confirms that it sends them. Until it has, and for good where it never
// does (an ordinary user, a container, a kernel without them), every look says that processes
// may have changed, so that the caller scans as if there were no events at all. When the
// kernel had to drop events, the next look says so too.
class ProcessEvents {
  public:
    ProcessEvents();
    ~ProcessEvents();
    ProcessEvents(const ProcessEvents&) = delete;
    ProcessEvents& operator=(const ProcessEvents&) = delete;

    // Whether a process may have changed since the last call; it reads what the kernel has
    // sent meanwhile, without waiting. The first call after the kernel's confirmation says so
    // as well: what happened before it was not told.
    bool takeChanged();
    // The processes whose threads' ends, names and users count too, from now on.
    void watch(std::vector<pid_t> processes);

    // What one datagram of the connector tells a listener whose request to listen carried this
    // token (as its acknowledgement number, which the kernel answers with plus one). Messages are
    // walked by their own lengths, never past the datagram's end; a message too short for what it
    // claims to be counts as a change.
    struct Reading {
        bool changed = false;
        std::optional<bool> confirmed;  // the kernel's answer to this listener's request
    };
    static Reading read(std::string_view datagram, std::uint32_t token,
                        std::span<const pid_t> watched);

  private:
    bool ask(std::uint32_t operation);
    void readPending();

    FileDescriptor socket_;
    std::uint32_t token_ = 0;
    std::vector<pid_t> watched_;  // in order
    bool confirmed_ = false;
    bool changed_ = true;
};

}  // namespace platform::linux_backend
