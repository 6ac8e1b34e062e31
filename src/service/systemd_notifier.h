// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

namespace service {

// Tells systemd how the service is: ready once it guards, alive after every check of the guard
// (so a guard that freezes is restarted by the watchdog), and stopping. Nothing is sent where
// systemd did not ask for it (no NOTIFY_SOCKET, no WATCHDOG_USEC).
class SystemdNotifier {
  public:
    SystemdNotifier();

    void ready();
    // A check ended. Sent at most twice in each watchdog interval.
    void alive();
    void stopping();

  private:
    std::chrono::microseconds watchdogInterval_{0};
    std::chrono::steady_clock::time_point lastAlive_{};
};

}  // namespace service
