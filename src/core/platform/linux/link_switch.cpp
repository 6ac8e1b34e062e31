// SPDX-License-Identifier: MIT
#include "platform/linux/link_switch.h"

#include <linux/capability.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/linux/file_descriptor.h"
#include "platform/ras.h"

namespace platform::linux_backend {
namespace {

constexpr timeval kAnswerTimeout{1, 0};

std::uint32_t resultOf(int error) {
    switch (error) {
        case 0:
            return kRasSuccess;
        case EPERM:
        case EACCES:
            return kRasAccessDenied;
        case ENODEV:
            return kRasInvalidHandle;
        default:
            return kRasServiceUnavailable;
    }
}

// The kernel's answer to the request: the error of its acknowledgement, 0 when it was done.
int answerTo(int socketFd, std::uint32_t sequence) {
    alignas(nlmsghdr) std::array<char, 1024> buffer;
    for (;;) {
        sockaddr_nl sender{};
        socklen_t senderSize = sizeof sender;
        const ssize_t got = ::recvfrom(socketFd, buffer.data(), buffer.size(), 0,
                                       reinterpret_cast<sockaddr*>(&sender), &senderSize);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno == EAGAIN ? ETIMEDOUT : errno;
        const auto size = static_cast<std::size_t>(got);
        if (sender.nl_pid != 0 || size < sizeof(nlmsghdr)) continue;
        const auto* message = reinterpret_cast<const nlmsghdr*>(buffer.data());
        if (message->nlmsg_seq != sequence || message->nlmsg_type != NLMSG_ERROR) continue;
        if (size < NLMSG_LENGTH(sizeof(nlmsgerr))) return EPROTO;
        return -static_cast<const nlmsgerr*>(NLMSG_DATA(message))->error;
    }
}

}  // namespace

std::uint32_t LinkSwitch::setDown(int index) {
    const FileDescriptor socketFd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
    if (!socketFd.valid()) return kRasServiceUnavailable;
    ::setsockopt(socketFd.get(), SOL_SOCKET, SO_RCVTIMEO, &kAnswerTimeout, sizeof kAnswerTimeout);
    constexpr std::uint32_t kSequence = 1;
    struct {
        nlmsghdr header;
        ifinfomsg link;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_NEWLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK;
    request.header.nlmsg_seq = kSequence;
    request.link.ifi_family = AF_UNSPEC;
    request.link.ifi_index = index;
    request.link.ifi_change = IFF_UP;
    request.link.ifi_flags = 0;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(socketFd.get(), &request, sizeof request, 0,
                 reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) < 0) {
        return resultOf(errno);
    }
    return resultOf(answerTo(socketFd.get(), kSequence));
}

bool LinkSwitch::permitted() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> data{};
    if (::syscall(SYS_capget, &header, data.data()) != 0) return false;
    return (data[CAP_NET_ADMIN / 32].effective & (1U << (CAP_NET_ADMIN % 32))) != 0;
}

}  // namespace platform::linux_backend
