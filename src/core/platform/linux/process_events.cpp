// SPDX-License-Identifier: MIT
#include "platform/linux/process_events.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/cn_proc.h>
#include <linux/connector.h>
#include <linux/netlink.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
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

// A test build may be handed a socket that already listens, by a process of the machine's own
// process namespace, which the kernel takes requests from: a test's namespace of its own gets
// the machine's events then. Its descriptor is in DIALSENTRY_TEST_PROCESS_EVENTS_FD.
FileDescriptor handedOver(const char* variable) {
#ifdef DIALSENTRY_TEST_HOOKS
    const char* text = std::getenv(variable);
    const std::string_view value = text != nullptr ? text : "";
    int fd = -1;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), fd);
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || fd < 0)
        return {};
    return FileDescriptor(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
#else
    static_cast<void>(variable);
    return {};
#endif
}

template <typename Value>
Value copied(std::string_view bytes) {
    Value value;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

// Whether an event may make or end a pppd: a process that starts, runs another program, is
// renamed, changes its user or ends. A thread's start never does; the rest of a thread's events
// count only in a watched process, whose last thread may be ending after its main one. Where the
// processes of the events can be looked at (`mayBePppd`), only a watched one's start or end
// counts, and another one's event only when that process may be a pppd.
bool mayChangeProcesses(const proc_event& event, std::span<const pid_t> watched,
                        const ProcessEvents::MayBePppd& mayBePppd) {
    const auto& data = event.event_data;
    const auto isWatched = [watched](pid_t process) {
        return std::ranges::binary_search(watched, process);
    };
    // The event of a process's own thread, or of any thread of a watched one.
    const auto counts = [&](pid_t thread, pid_t process) {
        if (isWatched(process)) return true;
        return thread == process && (!mayBePppd || mayBePppd(process));
    };
    switch (event.what) {
        case proc_event::PROC_EVENT_FORK:
            if (data.fork.child_pid != data.fork.child_tgid) return false;
            return !mayBePppd || isWatched(data.fork.parent_tgid) ||
                   mayBePppd(data.fork.child_tgid);
        case proc_event::PROC_EVENT_EXEC:
            return !mayBePppd || isWatched(data.exec.process_tgid) ||
                   mayBePppd(data.exec.process_tgid);
        case proc_event::PROC_EVENT_UID:
            return counts(data.id.process_pid, data.id.process_tgid);
        case proc_event::PROC_EVENT_COMM:
            return counts(data.comm.process_pid, data.comm.process_tgid);
        case proc_event::PROC_EVENT_EXIT:
            if (mayBePppd) return isWatched(data.exit.process_tgid);
            return data.exit.process_pid == data.exit.process_tgid ||
                   isWatched(data.exit.process_tgid);
        case proc_event::PROC_EVENT_GID:
        case proc_event::PROC_EVENT_SID:
        case proc_event::PROC_EVENT_PTRACE:
        case proc_event::PROC_EVENT_COREDUMP:
            return false;
        default:
            return true;  // an event this program does not know of yet
    }
}

// Whether the machine's process of this pid may be a pppd: its kernel name, or the name of the
// program it runs, is pppd. One that is gone is none. `machine` is the machine's process folder.
bool mayBePppdOnTheMachine(int machine, pid_t pid) {
    const std::string folder = std::to_string(pid);
    std::array<char, 64> text{};
    const FileDescriptor comm(::openat(machine, (folder + "/comm").c_str(), O_RDONLY | O_CLOEXEC));
    const ssize_t got = comm.valid() ? ::read(comm.get(), text.data(), text.size()) : -1;
    if (got < 0) return false;
    if (std::string_view(text.data(), static_cast<std::size_t>(got)) == "pppd\n") return true;
    std::array<char, PATH_MAX> program{};
    const ssize_t length =
        ::readlinkat(machine, (folder + "/exe").c_str(), program.data(), program.size());
    if (length <= 0) return length < 0 && errno != ENOENT && errno != ESRCH;  // unreadable: maybe
    std::string_view path(program.data(), static_cast<std::size_t>(length));
    if (path.ends_with(" (deleted)")) path.remove_suffix(std::string_view(" (deleted)").size());
    return path.substr(path.rfind('/') + 1) == "pppd";
}

// One connector message, after its netlink header.
void readMessage(std::string_view payload, std::uint32_t token, std::span<const pid_t> watched,
                 const ProcessEvents::MayBePppd& mayBePppd, ProcessEvents::Reading& reading) {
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
    reading.changed = reading.changed || mayChangeProcesses(event, watched, mayBePppd);
}

}  // namespace

ProcessEvents::ProcessEvents() : token_(newToken()) {
    if (FileDescriptor listening = handedOver("DIALSENTRY_TEST_PROCESS_EVENTS_FD");
        listening.valid()) {
        socket_ = std::move(listening);
        confirmed_ = true;
        return;
    }
    machineProcesses_ = FileDescriptor(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    asked_ = true;
    socket_ = FileDescriptor(
        ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_CONNECTOR));
    if (!socket_.valid()) return;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = CN_IDX_PROC;
    if (::bind(socket_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        !ask(PROC_CN_MCAST_LISTEN)) {
        socket_ = FileDescriptor();
        return;
    }
    // The kernel answers a request while it takes it. One it ignores (from a namespace of its
    // own) is never answered, yet the socket gets the events other listeners asked for, of
    // processes this one cannot see: it is closed, rather than read for nothing at every event.
    readPending();
    if (!confirmed_) socket_ = FileDescriptor();
}

ProcessEvents::ProcessEvents(FileDescriptor listening)
    : socket_(std::move(listening)), token_(newToken()), confirmed_(socket_.valid()) {}

// The kernel counts its listeners, and sends events while it has any. A socket that came
// listening stays counted by whoever asked.
ProcessEvents::~ProcessEvents() {
    notifier_.reset();
    if (confirmed_ && asked_) ask(PROC_CN_MCAST_IGNORE);
}

bool ProcessEvents::handedOverToThisTest() {
    return handedOver("DIALSENTRY_TEST_PROCESS_EVENTS_FD").valid();
}

bool ProcessEvents::confirmed() {
    readPending();
    return confirmed_;
}

void ProcessEvents::onChanged(std::function<void()> changed) {
    onChanged_ = std::move(changed);
    if (!socket_.valid() || notifier_) return;
    notifier_ = std::make_unique<QSocketNotifier>(socket_.get(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
        readPending();
        if (changed_ && onChanged_) onChanged_();
    });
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
                                           std::span<const pid_t> watched,
                                           const MayBePppd& mayBePppd) {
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
                    mayBePppd, reading);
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
    // Events handed over from another namespace give pids other than this process's own, so a
    // watched pppd's end could not be told from another's: every event counts there.
    const MayBePppd mayBePppd = machineProcesses_.valid() ? MayBePppd([this](pid_t pid) {
        return mayBePppdOnTheMachine(machineProcesses_.get(), pid);
    })
                                                          : MayBePppd();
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
            if (errno != EAGAIN && errno != EWOULDBLOCK) giveUp();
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
                     watched_, mayBePppd);
            changed_ = changed_ || reading.changed;
            if (reading.confirmed == true) {
                confirmed_ = true;
                changed_ = true;
            } else if (reading.confirmed == false) {
                giveUp();
                return;
            }
        }
        if (static_cast<std::size_t>(got) < kBatch) return;
    }
}

// Every look says "changed" from now on; the caller is told at once, as of a change.
void ProcessEvents::giveUp() {
    if (notifier_) notifier_->setEnabled(false);
    socket_ = FileDescriptor();
    confirmed_ = false;
    changed_ = true;
    if (onChanged_ && notifier_) QTimer::singleShot(0, notifier_.get(), onChanged_);
}

}  // namespace platform::linux_backend
