// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <QSocketNotifier>
#include <cstdint>
#include <functional>
#include <memory>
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
// events; the kernel confirms that it sends them as it takes the request. Where it does not
// (an ordinary user, a container, a kernel without them), every look says that processes may
// have changed, so that the caller scans as if there were no events at all. When the
// kernel had to drop events, the next look says so too.
//
// Where it is asked to, it also calls back on the program's thread as soon as the kernel tells
// of such a change, or of events it dropped, so that the caller need not look at set times.
class ProcessEvents {
  public:
    ProcessEvents();
    // Over a socket that already listens, its request confirmed: a test's, or one handed over by
    // a process that the kernel takes requests from.
    explicit ProcessEvents(FileDescriptor listening);
    ~ProcessEvents();
    ProcessEvents(const ProcessEvents&) = delete;
    ProcessEvents& operator=(const ProcessEvents&) = delete;

    // Whether a process may have changed since the last call; it reads what the kernel has
    // sent meanwhile, without waiting. The first call after the kernel's confirmation says so
    // as well: what happened before it was not told.
    bool takeChanged();
    // The processes whose threads' ends, names and users count too, from now on.
    void watch(std::vector<pid_t> processes);
    // Whether a test build was handed the machine's events, where the kernel would ignore a
    // request of this process's own (see the constructor).
    static bool handedOverToThisTest();
    // Whether the kernel sends its events to this process now, with what it has sent so far read.
    bool confirmed();
    // Calls `changed` whenever a process may have changed, from now on; nothing is taken by it:
    // takeChanged still says so.
    void onChanged(std::function<void()> changed);

    // What one datagram of the connector tells a listener whose request to listen carried this
    // token (as its acknowledgement number, which the kernel answers with plus one). Messages are
    // walked by their own lengths, never past the datagram's end; a message too short for what it
    // claims to be counts as a change.
    struct Reading {
        bool changed = false;
        std::optional<bool> confirmed;  // the kernel's answer to this listener's request
    };
    // Whether the process of a pid may be a pppd now. Given where the machine's process folder,
    // whose pids the events give, can be read (this process asked the kernel itself, from the
    // machine's own namespace): only a watched process's start and end count then, and the other
    // events of a process only where it may be a pppd, so that a machine that runs many programs
    // is not scanned at each of them.
    using MayBePppd = std::function<bool(pid_t)>;
    static Reading read(std::string_view datagram, std::uint32_t token,
                        std::span<const pid_t> watched, const MayBePppd& mayBePppd = {});

  private:
    bool ask(std::uint32_t operation);
    void readPending();
    void giveUp();

    FileDescriptor socket_;
    std::uint32_t token_ = 0;
    std::vector<pid_t> watched_;  // in order
    bool asked_ = false;          // this one asked the kernel to listen
    // The process folder of the machine, whose pids the events give; none where unknown.
    FileDescriptor machineProcesses_;
    bool confirmed_ = false;
    bool changed_ = true;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> onChanged_;
};

}  // namespace platform::linux_backend
