// SPDX-License-Identifier: MIT
#pragma once

#include <QTimer>
#include <chrono>

namespace service {

// Tells systemd how the service is: ready once it guards, alive every half watchdog interval
// from the service's own event loop (so a loop that stalls, in a check or anywhere else, is
// restarted by the watchdog), and stopping. Nothing is sent where systemd did not ask for it (no
// NOTIFY_SOCKET, no WATCHDOG_USEC).
class SystemdNotifier {
  public:
    SystemdNotifier();

    // Ready, and alive from now on.
    void ready();
    void stopping();

  private:
    std::chrono::microseconds watchdogInterval_{0};
    QTimer alive_;
};

}  // namespace service
