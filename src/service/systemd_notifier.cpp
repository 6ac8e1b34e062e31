// SPDX-License-Identifier: MIT
#include "systemd_notifier.h"

#include <systemd/sd-daemon.h>

#include <cstdint>

namespace service {

SystemdNotifier::SystemdNotifier() {
    std::uint64_t usec = 0;
    if (sd_watchdog_enabled(0, &usec) > 0) watchdogInterval_ = std::chrono::microseconds(usec);
}

void SystemdNotifier::ready() {
    sd_notify(0, "READY=1\nSTATUS=Sorveglia le connessioni di Accesso Remoto");
}

void SystemdNotifier::alive() {
    if (watchdogInterval_.count() == 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastAlive_ < watchdogInterval_ / 2) return;
    lastAlive_ = now;
    sd_notify(0, "WATCHDOG=1");
}

void SystemdNotifier::stopping() {
    sd_notify(0, "STOPPING=1");
}

}  // namespace service
