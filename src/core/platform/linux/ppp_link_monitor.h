// SPDX-License-Identifier: MIT
#pragma once

#include <linux/netlink.h>

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <string_view>

namespace platform::linux_backend {

// Tells when a ppp network link appears or changes, as when it comes up: pppd makes one for each
// connection it brings up (ppp0, ppp1, ..., or any name its `ifname` option gives). It listens to
// the kernel's link events (rtnetlink RTM_NEWLINK), which any user may, and calls `changed` on
// the program's thread for a link of type PPP, whatever its name, or one whose name starts with
// "ppp". Messages from anyone but the kernel are ignored; when the kernel had to drop events, it
// calls as well, since one of them may have been about a ppp link.
class PppLinkMonitor final : public QObject {
    Q_OBJECT
  public:
    explicit PppLinkMonitor(std::function<void()> changed);
    ~PppLinkMonitor() override;
    PppLinkMonitor(const PppLinkMonitor&) = delete;
    PppLinkMonitor& operator=(const PppLinkMonitor&) = delete;

    // False when the kernel's link events cannot be had; nothing is ever reported then.
    bool listening() const { return fd_ >= 0; }

    // Whether a datagram of the kernel's link events, its bytes aligned for a message header,
    // tells of a ppp link. Its messages are walked by their own lengths, never past its end.
    static bool reportsPppLink(std::string_view datagram);

  private:
    void readEvents();
    static bool isPppLink(const nlmsghdr* message);

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> changed_;
};

}  // namespace platform::linux_backend
