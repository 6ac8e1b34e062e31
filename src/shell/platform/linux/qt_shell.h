// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

#include "platform/linux/notification_icons.h"
#include "platform/shellapi.h"

namespace platform::linux_backend {

// The shell layer on a Linux desktop.
//
// - Shell_NotifyIconA: message 0 adds and 2 deletes a notification icon (NotificationIcons);
//   non-zero on success. The tooltip is szTip up to its first zero byte, read as UTF-8.
// - ShellExecuteA: "open" (or a null operation, the default one) hands the target to xdg-open,
//   started as a program with the target as its one argument, never through a shell, and not
//   waited for. A directory becomes its working directory; parameters and the show command have
//   no meaning for an address. Answers 42 once xdg-open is started; 2 for a missing target;
//   31 (no association) for another operation, or when xdg-open is missing or cannot start.
class QtShell final : public Shell {
  public:
    static constexpr std::uint32_t kStarted = 42;
    static constexpr std::uint32_t kErrorFileNotFound = 2;
    static constexpr std::uint32_t kSeErrNoAssoc = 31;

    explicit QtShell(
        NotificationIcons::TrayProbe trayAvailable = &QSystemTrayIcon::isSystemTrayAvailable,
        std::chrono::milliseconds hostCheckInterval = NotificationIcons::kHostCheckInterval);

    std::int32_t Shell_NotifyIconA(std::uint32_t message, const NotifyIconDataA* data) override;
    std::uint32_t ShellExecuteA(Hwnd owner, const char* operation, const char* file,
                                const char* parameters, const char* directory,
                                std::int32_t showCommand) override;

  private:
    NotificationIcons icons_;
};

}  // namespace platform::linux_backend
