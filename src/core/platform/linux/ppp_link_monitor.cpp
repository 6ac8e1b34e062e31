// SPDX-License-Identifier: MIT
#include "platform/linux/ppp_link_monitor.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if_arp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace platform::linux_backend {
namespace {

constexpr std::string_view kPppLinkPrefix = "ppp";

}  // namespace

PppLinkMonitor::PppLinkMonitor(std::function<void()> changed) : changed_(std::move(changed)) {
    fd_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd_ < 0) return;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK;
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &PppLinkMonitor::readEvents);
}

PppLinkMonitor::~PppLinkMonitor() {
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

void PppLinkMonitor::readEvents() {
    bool pppLink = false;
    alignas(nlmsghdr) std::array<char, 16384> buffer;
    for (;;) {
        sockaddr_nl sender{};
        socklen_t senderSize = sizeof sender;
        const ssize_t got = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr*>(&sender), &senderSize);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno == ENOBUFS) {
            pppLink = true;  // events were dropped: one may have been a ppp link
            continue;
        }
        if (got < 0) break;                // nothing more to read
        if (sender.nl_pid != 0) continue;  // only the kernel reports links
        pppLink = pppLink || reportsPppLink({buffer.data(), static_cast<std::size_t>(got)});
    }
    if (pppLink) changed_();
}

bool PppLinkMonitor::reportsPppLink(std::string_view datagram) {
    std::size_t offset = 0;
    while (offset < datagram.size() && datagram.size() - offset >= sizeof(nlmsghdr)) {
        const auto* message = reinterpret_cast<const nlmsghdr*>(datagram.data() + offset);
        const std::size_t length = message->nlmsg_len;
        if (length < sizeof(nlmsghdr) || length > datagram.size() - offset) break;
        if (message->nlmsg_type == RTM_NEWLINK && length >= NLMSG_LENGTH(sizeof(ifinfomsg)) &&
            isPppLink(message)) {
            return true;
        }
        offset += NLMSG_ALIGN(length);
    }
    return false;
}

bool PppLinkMonitor::isPppLink(const nlmsghdr* message) {
    const auto* link = static_cast<const ifinfomsg*>(NLMSG_DATA(message));
    if (link->ifi_type == ARPHRD_PPP) return true;
    auto attributesLeft = static_cast<int>(IFLA_PAYLOAD(message));
    for (auto* attribute = IFLA_RTA(link); RTA_OK(attribute, attributesLeft);
         attribute = RTA_NEXT(attribute, attributesLeft)) {
        if (attribute->rta_type != IFLA_IFNAME) continue;
        const auto* name = static_cast<const char*>(RTA_DATA(attribute));
        return std::string_view(name, strnlen(name, RTA_PAYLOAD(attribute)))
            .starts_with(kPppLinkPrefix);
    }
    return false;
}

}  // namespace platform::linux_backend
