// SPDX-License-Identifier: MIT
#include "platform/linux/process_exit_watch.h"

#include <QTimer>
#include <utility>

namespace platform::linux_backend {

ProcessExitWatch::ProcessExitWatch(std::function<void()> ended) : ended_(std::move(ended)) {}

void ProcessExitWatch::watch(pid_t pid, FileDescriptor process) {
    if (!process.valid() || watched_.contains(pid)) return;
    auto notifier = std::make_unique<QSocketNotifier>(process.get(), QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, [this, pid] { exited(pid); });
    watched_.emplace(pid, Watched{std::move(process), std::move(notifier)});
}

// The notifier that called is deleted later, once its signal has returned.
void ProcessExitWatch::exited(pid_t pid) {
    const auto found = watched_.find(pid);
    if (found == watched_.end()) return;
    found->second.notifier->setEnabled(false);
    found->second.notifier.release()->deleteLater();
    watched_.erase(found);
    if (std::exchange(toldPending_, true)) return;
    QTimer::singleShot(0, this, [this] {
        toldPending_ = false;
        ended_();
    });
}

}  // namespace platform::linux_backend
