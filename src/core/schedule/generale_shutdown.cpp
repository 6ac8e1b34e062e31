// SPDX-License-Identifier: MIT
#include "schedule/generale_shutdown.h"

#include <cstring>

namespace Generale {

bool VersIsNT(platform::Power& power) {
    platform::OsVersionInfoA versionInfo;
    std::memset(&versionInfo, 0, sizeof versionInfo);
    versionInfo.dwOSVersionInfoSize = sizeof versionInfo;  // 148
    power.GetVersionExA(&versionInfo);
    return versionInfo.dwPlatformId == platform::kVerPlatformWin32Nt;
}

void PrivShut(platform::Power& power) {
    const platform::Handle process = power.GetCurrentProcess();
    platform::Handle token = 0;
    power.OpenProcessToken(process, platform::kTokenAdjustPrivileges | platform::kTokenQuery,
                           &token);

    platform::Luid luid;
    std::memset(&luid, 0, sizeof luid);
    power.LookupPrivilegeValueA("", platform::kSeShutdownName, &luid);

    platform::TokenPrivileges newState;
    std::memset(&newState, 0, sizeof newState);
    newState.PrivilegeCount = 1;
    std::memcpy(&newState.Privileges[0].Luid, &luid, sizeof luid);
    newState.Privileges[0].Attributes = platform::kSePrivilegeEnabled;

    platform::TokenPrivileges previousState;
    std::memset(&previousState, 0, sizeof previousState);
    std::uint32_t returnLength = 0;
    power.AdjustTokenPrivileges(token, 0, &newState, 4 + 12 * newState.PrivilegeCount,
                                &previousState, &returnLength);

    power.CloseHandle(token);  // nothing uses it afterwards
}

bool ShutComp(platform::Power& power, bool Force) {
    const std::uint32_t flags =
        Force ? platform::kEwxShutdown | platform::kEwxForce : platform::kEwxShutdown;
    if (VersIsNT(power)) {
        PrivShut(power);
    }
    return power.ExitWindowsEx(flags, 0) != 0;
}

}  // namespace Generale
