// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/power.h"

namespace platform::linux_backend {

// The power layer on Linux: systemd-logind's power-off over the system bus, behind the Windows
// privilege model the shutdown procedure expects.
//
// - GetVersionExA reports the NT platform (2), so the procedure enables the privilege first.
// - The process has one token; OpenProcessToken hands out handles to it. Its shutdown privilege
//   is off until AdjustTokenPrivileges enables it, and stays as set when handles are closed.
// - ExitWindowsEx fails with GetLastError() 1314 unless that privilege is enabled; otherwise it
//   calls org.freedesktop.login1.Manager.PowerOffWithFlags, never interactive. With EWX_FORCE
//   the call passes over other programs' "block" inhibitors where logind allows it (root, or a
//   polkit grant of org.freedesktop.login1.power-off-ignore-inhibit); without it, the call asks
//   logind to respect them, for root as well (SD_LOGIND_ROOT_CHECK_INHIBITORS). A logind without
//   that method gets PowerOff(false).
//   It fails cleanly (0, never hanging longer than the call timeout): GetLastError() 5 when
//   logind refuses, an inhibitor's block included, and 1062 when logind or the bus is absent.
class LogindPower final : public Power {
  public:
    static constexpr Handle kCurrentProcess = 0xFFFFFFFF;  // the pseudo handle, as (HANDLE)-1
    static constexpr Luid kShutdownLuid = {19, 0};         // SE_SHUTDOWN_PRIVILEGE
    static constexpr int kDefaultTimeoutMs = 2000;

    // The program's backend: the system bus, looked up at the shutdown request.
    explicit LogindPower(int timeoutMs = kDefaultTimeoutMs);
    // The same on a given bus.
    explicit LogindPower(QDBusConnection bus, int timeoutMs = kDefaultTimeoutMs);

    Bool GetVersionExA(OsVersionInfoA* versionInfo) override;
    Handle GetCurrentProcess() override;
    Bool OpenProcessToken(Handle process, std::uint32_t desiredAccess, Handle* token) override;
    Bool LookupPrivilegeValueA(const char* systemName, const char* name, Luid* luid) override;
    Bool AdjustTokenPrivileges(Handle token, Bool disableAllPrivileges,
                               const TokenPrivileges* newState, std::uint32_t bufferLength,
                               TokenPrivileges* previousState,
                               std::uint32_t* returnLength) override;
    Bool ExitWindowsEx(std::uint32_t flags, std::uint32_t reserved) override;
    Bool CloseHandle(Handle object) override;
    std::uint32_t GetLastError() override { return lastError_; }
    // logind's own error name and message for the last refused or failed power-off.
    std::string GetLastErrorMessage() override { return lastErrorMessage_; }

  private:
    Bool fail(std::uint32_t error) {
        lastError_ = error;
        lastErrorMessage_.clear();
        return 0;
    }
    Bool succeed() {
        lastError_ = 0;
        lastErrorMessage_.clear();
        return 1;
    }

    std::optional<QDBusConnection> bus_;  // empty: the system bus
    int timeoutMs_;
    std::map<Handle, std::uint32_t> tokenHandles_;  // open token handle -> its access mask
    Handle nextHandle_ = 4;
    bool shutdownEnabled_ = false;  // the one process token's shutdown privilege
    std::uint32_t lastError_ = 0;
    std::string lastErrorMessage_;
};

}  // namespace platform::linux_backend
