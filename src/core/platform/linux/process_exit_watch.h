// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <map>
#include <memory>

#include "platform/linux/file_descriptor.h"

namespace platform::linux_backend {

// Tells when processes that were asked to end have ended. It keeps a process descriptor (pidfd)
// of each, which the kernel makes readable once the process has exited, and drops it then. The
// exits that come together are told once, on the program's thread, from its event loop.
class ProcessExitWatch final : public QObject {
    Q_OBJECT
  public:
    explicit ProcessExitWatch(std::function<void()> ended);

    // Watches the process of this descriptor, which it keeps; one already watched is kept once.
    void watch(pid_t pid, FileDescriptor process);

  private:
    struct Watched {
        FileDescriptor process;
        std::unique_ptr<QSocketNotifier> notifier;
    };

    void exited(pid_t pid);

    std::function<void()> ended_;
    std::map<pid_t, Watched> watched_;
    bool toldPending_ = false;
};

}  // namespace platform::linux_backend
