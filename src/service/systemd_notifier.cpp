// SPDX-License-Identifier: MIT
#include "systemd_notifier.h"

#include <systemd/sd-daemon.h>

#include <cstdint>

namespace service {

SystemdNotifier::SystemdNotifier() {
    std::uint64_t usec = 0;
    if (sd_watchdog_enabled(0, &usec) > 0) watchdogInterval_ = std::chrono::microseconds(usec);
    // Exactly at half the interval: a coarse timer may come early, or late by a twentieth.
    alive_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&alive_, &QTimer::timeout, [] { sd_notify(0, "WATCHDOG=1"); });
}

void SystemdNotifier::ready() {
    sd_notify(0, "READY=1\nSTATUS=Sorveglia le connessioni di Accesso Remoto");
    if (watchdogInterval_.count() == 0) return;
    sd_notify(0, "WATCHDOG=1");
    alive_.start(std::chrono::duration_cast<std::chrono::milliseconds>(watchdogInterval_ / 2));
}

void SystemdNotifier::stopping() {
    alive_.stop();
    sd_notify(0, "STOPPING=1");
}

}  // namespace service
