// SPDX-License-Identifier: MIT
#include "platform/linux/process_events.h"

#include <linux/cn_proc.h>
#include <linux/connector.h>
#include <linux/netlink.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace platform::linux_backend {
namespace {

// Datagrams read by one system call; an event's datagram is under 128 bytes.
constexpr std::size_t kBatch = 64;
constexpr std::size_t kDatagramBytes = 256;

// What tells this listener's answer from those of other listeners, which every listener gets.
std::uint32_t newToken() {
    std::uint32_t token = 0;
    if (::getrandom(&token, sizeof token, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof token))
        token = static_cast<std::uint32_t>(::getpid());
    return token;
}

template <typename Value>
Value copied(std::string_view bytes) {
    Value value;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

// Whether an event may make or end a pppd: a process that starts, runs another program, is
// renamed, changes its user or ends. A thread's start never does; the rest of a thread's events
// count only in a watched process, whose last thread may be ending after its main one.
bool mayChangeProcesses(const proc_event& event, std::span<const pid_t> watched) {
    const auto& data = event.event_data;
    const auto ownOrWatched = [watched](pid_t thread, pid_t process) {
        return thread == process || std::ranges::binary_search(watched, process);
    };
    switch (event.what) {
        case proc_event::PROC_EVENT_FORK:
            return data.fork.child_pid == data.fork.child_tgid;
        case proc_event::PROC_EVENT_EXEC:
            return true;
        case proc_event::PROC_EVENT_UID:
            return ownOrWatched(data.id.process_pid, data.id.process_tgid);
        case proc_event::PROC_EVENT_COMM:
            return ownOrWatched(data.comm.process_pid, data.comm.process_tgid);
        case proc_event::PROC_EVENT_EXIT:
            return ownOrWatched(data.exit.process_pid, data.exit.process_tgid);
        case proc_event::PROC_EVENT_GID:
        case proc_event::PROC_EVENT_SID:
        case proc_event::PROC_EVENT_PTRACE:
        case proc_event::PROC_EVENT_COREDUMP:
            return false;
        default:
            return true;  // an event this program does not know of yet
    }
}

// One connector message, after its netlink header.
void readMessage(std::string_view payload, std::uint32_t token, std::span<const pid_t> watched,
                 ProcessEvents::Reading& reading) {
    if (payload.size() < sizeof(cn_msg)) {
        reading.changed = true;
        return;
    }
    const auto message = copied<cn_msg>(payload);
    if (message.id.idx != CN_IDX_PROC || message.id.val != CN_VAL_PROC) return;
    const std::string_view data = payload.substr(sizeof(cn_msg));
    if (message.len < sizeof(proc_event) || data.size() < sizeof(proc_event)) {
        reading.changed = true;
        return;
    }
    const auto event = copied<proc_event>(data);
    if (event.what == proc_event::PROC_EVENT_NONE) {
        // The kernel answers with the request's acknowledgement number plus one.
        if (message.ack == token + 1) reading.confirmed = event.event_data.ack.err == 0;
        return;
    }
    reading.changed = reading.changed || mayChangeProcesses(event, watched);
}

}  // namespace

ProcessEvents::ProcessEvents()
    : socket_(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_CONNECTOR)),
      token_(newToken()) {
    if (!socket_.valid()) return;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = CN_IDX_PROC;
    if (::bind(socket_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        !ask(PROC_CN_MCAST_LISTEN)) {
        socket_ = FileDescriptor();
    }
}

// The kernel counts its listeners, and sends events while it has any.
ProcessEvents::~ProcessEvents() {
    if (confirmed_) ask(PROC_CN_MCAST_IGNORE);
}

void ProcessEvents::watch(std::vector<pid_t> processes) {
    std::ranges::sort(processes);
    watched_ = std::move(processes);
}

bool ProcessEvents::takeChanged() {
    readPending();
    const bool changed = changed_ || !confirmed_;
    changed_ = false;
    return changed;
}

ProcessEvents::Reading ProcessEvents::read(std::string_view datagram, std::uint32_t token,
                                           std::span<const pid_t> watched) {
    Reading reading;
    std::size_t offset = 0;
    while (offset < datagram.size()) {
        if (datagram.size() - offset < sizeof(nlmsghdr)) {
            reading.changed = true;
            break;
        }
        const auto header = copied<nlmsghdr>(datagram.substr(offset));
        const std::size_t length = header.nlmsg_len;
        if (length < NLMSG_HDRLEN || length > datagram.size() - offset) {
            reading.changed = true;
            break;
        }
        readMessage(datagram.substr(offset + NLMSG_HDRLEN, length - NLMSG_HDRLEN), token, watched,
                    reading);
        offset += NLMSG_ALIGN(length);
    }
    return reading;
}

bool ProcessEvents::ask(std::uint32_t operation) {
    std::array<char, NLMSG_SPACE(sizeof(cn_msg) + sizeof operation)> request{};
    nlmsghdr header{};
    header.nlmsg_len = NLMSG_LENGTH(sizeof(cn_msg) + sizeof operation);
    header.nlmsg_type = NLMSG_DONE;
    cn_msg message{};
    message.id = {CN_IDX_PROC, CN_VAL_PROC};
    message.ack = token_;
    message.len = sizeof operation;
    std::memcpy(request.data(), &header, sizeof header);
    std::memcpy(request.data() + NLMSG_HDRLEN, &message, sizeof message);
    std::memcpy(request.data() + NLMSG_HDRLEN + sizeof message, &operation, sizeof operation);
    return ::send(socket_.get(), request.data(), header.nlmsg_len, 0) ==
           static_cast<ssize_t>(header.nlmsg_len);
}

// Reads everything pending, a batch of datagrams at a time. Only the kernel's datagrams count.
// A socket that fails otherwise than by being empty is given up: every look says "changed" then.
void ProcessEvents::readPending() {
    if (!socket_.valid()) return;
    std::array<std::array<char, kDatagramBytes>, kBatch> datagrams;
    std::array<sockaddr_nl, kBatch> senders;
    std::array<iovec, kBatch> parts;
    std::array<mmsghdr, kBatch> messages;
    for (;;) {
        for (std::size_t i = 0; i < kBatch; ++i) {
            parts[i] = {datagrams[i].data(), kDatagramBytes};
            messages[i] = {};
            messages[i].msg_hdr.msg_name = &senders[i];
            messages[i].msg_hdr.msg_namelen = sizeof senders[i];
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        const int got = ::recvmmsg(socket_.get(), messages.data(), kBatch, MSG_DONTWAIT, nullptr);
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno == ENOBUFS) {  // the kernel dropped events: any of them may have counted
                changed_ = true;
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                socket_ = FileDescriptor();
                confirmed_ = false;
            }
            return;
        }
        for (int i = 0; i < got; ++i) {
            const mmsghdr& received = messages[static_cast<std::size_t>(i)];
            if (senders[static_cast<std::size_t>(i)].nl_pid != 0) continue;
            if ((received.msg_hdr.msg_flags & MSG_TRUNC) != 0) {
                changed_ = true;
                continue;
            }
            const Reading reading =
                read({datagrams[static_cast<std::size_t>(i)].data(), received.msg_len}, token_,
                     watched_);
            changed_ = changed_ || reading.changed;
            if (reading.confirmed == true) {
                confirmed_ = true;
                changed_ = true;
            } else if (reading.confirmed == false) {
                socket_ = FileDescriptor();
                return;
            }
        }
        if (static_cast<std::size_t>(got) < kBatch) return;
    }
}

}  // namespace platform::linux_backend
