// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <chrono>

namespace view {

// Whether the window is the machine's guard service's view or a guard of its own: the view when
// it.quorvel.Dialsentry1 has an owner on the system bus. A service that systemd is starting or
// restarting at this moment is waited for, a few seconds, before choosing. Every question has a
// short deadline: a stalled bus never holds the start for long.
class ServiceChoice {
  public:
    static constexpr std::chrono::milliseconds kWaitForRestart{5000};

    explicit ServiceChoice(QDBusConnection systemBus,
                           std::chrono::milliseconds waitForRestart = kWaitForRestart)
        : bus_(std::move(systemBus)), waitForRestart_(waitForRestart) {}

    bool serviceRuns();

  private:
    bool owned();
    bool beingStarted();
    bool waitForOwner();

    QDBusConnection bus_;
    std::chrono::milliseconds waitForRestart_;
};

}  // namespace view
