// SPDX-License-Identifier: MIT
#pragma once

#include <linux/netlink.h>

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <string_view>

namespace platform::linux_backend {

// Tells when a ppp network link appears: pppd makes one (ppp0, ppp1, ...) for each connection it
// brings up. It listens to the kernel's link events (rtnetlink RTM_NEWLINK), which any user may,
// and calls `newLink` on the program's thread for a link whose name starts with "ppp". Messages
// from anyone but the kernel are ignored; when the kernel had to drop events, it calls as well,
// since one of them may have been a ppp link.
class PppLinkMonitor final : public QObject {
    Q_OBJECT
  public:
    explicit PppLinkMonitor(std::function<void()> newLink);
    ~PppLinkMonitor() override;
    PppLinkMonitor(const PppLinkMonitor&) = delete;
    PppLinkMonitor& operator=(const PppLinkMonitor&) = delete;

    // False when the kernel's link events cannot be had; nothing is ever reported then.
    bool listening() const { return fd_ >= 0; }

  private:
    void readEvents();
    static bool holdsNewPppLink(std::string_view datagram);
    static bool namesPppLink(const nlmsghdr* message);

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> newLink_;
};

}  // namespace platform::linux_backend
