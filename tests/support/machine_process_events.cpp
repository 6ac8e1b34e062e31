// SPDX-License-Identifier: MIT
// Runs a command with a socket of the kernel's process events that already listens, its
// descriptor in DIALSENTRY_TEST_PROCESS_EVENTS_FD, which a test build of the programs takes
// instead of asking the kernel themselves; their pids are the machine's, so every event counts
// for such a program. The kernel takes a request to listen only from a
// process of the machine's own process namespace: run from there, this lets a program in a
// test's namespace of its own (support/own_processes.sh) have the machine's process events, as
// the service has them on the machine.
//
// Exits 77 (a skipped test) where the kernel does not confirm the request: not root, or not in
// the machine's process namespace. Otherwise the command's status; it stops listening at the end.
//
// Usage: machine_process_events COMMAND [ARGUMENTS...]
#include <fcntl.h>
#include <linux/cn_proc.h>
#include <linux/connector.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kSkipped = 77;
constexpr std::uint32_t kToken = 0x5eedU;
constexpr int kConfirmationWaitMs = 1000;

bool ask(int socket, std::uint32_t operation) {
    std::array<char, NLMSG_SPACE(sizeof(cn_msg) + sizeof operation)> request{};
    nlmsghdr header{};
    header.nlmsg_len = NLMSG_LENGTH(sizeof(cn_msg) + sizeof operation);
    header.nlmsg_type = NLMSG_DONE;
    header.nlmsg_pid = static_cast<std::uint32_t>(::getpid());
    cn_msg message{};
    message.id = {CN_IDX_PROC, CN_VAL_PROC};
    message.ack = kToken;
    message.len = sizeof operation;
    std::memcpy(request.data(), &header, sizeof header);
    std::memcpy(request.data() + NLMSG_HDRLEN, &message, sizeof message);
    std::memcpy(request.data() + NLMSG_HDRLEN + sizeof message, &operation, sizeof operation);
    return ::send(socket, request.data(), header.nlmsg_len, 0) ==
           static_cast<ssize_t>(header.nlmsg_len);
}

// The kernel's answer to this request among the events that come meanwhile.
bool confirmed(int socket) {
    for (int waited = 0; waited < kConfirmationWaitMs; waited += 10) {
        pollfd ready{socket, POLLIN, 0};
        if (::poll(&ready, 1, 10) <= 0) continue;
        alignas(nlmsghdr) std::array<char, 4096> datagram;
        const ssize_t got = ::recv(socket, datagram.data(), datagram.size(), MSG_DONTWAIT);
        if (got < static_cast<ssize_t>(NLMSG_HDRLEN + sizeof(cn_msg) + sizeof(proc_event)))
            continue;
        cn_msg message;
        std::memcpy(&message, datagram.data() + NLMSG_HDRLEN, sizeof message);
        proc_event event;
        std::memcpy(&event, datagram.data() + NLMSG_HDRLEN + sizeof message, sizeof event);
        if (event.what == proc_event::PROC_EVENT_NONE && message.ack == kToken + 1)
            return event.event_data.ack.err == 0;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("Usage: machine_process_events COMMAND [ARGUMENTS...]\n", stderr);
        return 2;
    }
    const int socket = ::socket(AF_NETLINK, SOCK_DGRAM, NETLINK_CONNECTOR);
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = CN_IDX_PROC;
    if (socket < 0 ||
        ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        !ask(socket, PROC_CN_MCAST_LISTEN) || !confirmed(socket)) {
        std::puts("SKIP: the kernel's process events are not had here");
        return kSkipped;
    }
    ::setenv("DIALSENTRY_TEST_PROCESS_EVENTS_FD", std::to_string(socket).c_str(), 1);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execvp(argv[1], argv + 1);
        std::perror(argv[1]);
        ::_exit(127);
    }
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0) {
    }
    ask(socket, PROC_CN_MCAST_IGNORE);
    if (child < 0) return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
