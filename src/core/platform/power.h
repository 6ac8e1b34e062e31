// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The version, security and power services the shutdown procedure calls, with their records laid
// out byte for byte. Booleans are 32-bit, non-zero for true, as the callers expect.

using Bool = std::int32_t;
using Handle = std::uint32_t;

inline constexpr std::uint32_t kVerPlatformWin32Nt = 2;
inline constexpr std::uint32_t kTokenAdjustPrivileges = 0x20;
inline constexpr std::uint32_t kTokenQuery = 0x8;
inline constexpr std::uint32_t kSePrivilegeEnabled = 2;
inline constexpr std::uint32_t kEwxShutdown = 1;
inline constexpr std::uint32_t kEwxForce = 4;
inline constexpr char kSeShutdownName[] = "SeShutdownPrivilege";
inline constexpr std::uint32_t kErrorAccessDenied = 5;         // the system refused
inline constexpr std::uint32_t kErrorServiceNotActive = 1062;  // no power service to ask
inline constexpr std::uint32_t kErrorPrivilegeNotHeld = 1314;

struct OsVersionInfoA {
    std::uint32_t dwOSVersionInfoSize;
    std::uint32_t dwMajorVersion;
    std::uint32_t dwMinorVersion;
    std::uint32_t dwBuildNumber;
    std::uint32_t dwPlatformId;
    char szCSDVersion[128];
};
static_assert(sizeof(OsVersionInfoA) == 148);
static_assert(offsetof(OsVersionInfoA, dwPlatformId) == 16);

struct Luid {
    std::uint32_t LowPart;
    std::int32_t HighPart;
};
static_assert(sizeof(Luid) == 8);

struct LuidAndAttributes {
    platform::Luid Luid;  // qualified: the member takes the type's name
    std::uint32_t Attributes;
};
static_assert(sizeof(LuidAndAttributes) == 12);

struct TokenPrivileges {
    std::uint32_t PrivilegeCount;
    LuidAndAttributes Privileges[1];
};
static_assert(sizeof(TokenPrivileges) == 16);
static_assert(offsetof(TokenPrivileges, Privileges) == 4);

class Power {
  public:
    virtual ~Power() = default;

    virtual Bool GetVersionExA(OsVersionInfoA* versionInfo) = 0;
    virtual Handle GetCurrentProcess() = 0;
    virtual Bool OpenProcessToken(Handle process, std::uint32_t desiredAccess, Handle* token) = 0;
    virtual Bool LookupPrivilegeValueA(const char* systemName, const char* name, Luid* luid) = 0;
    virtual Bool AdjustTokenPrivileges(Handle token, Bool disableAllPrivileges,
                                       const TokenPrivileges* newState, std::uint32_t bufferLength,
                                       TokenPrivileges* previousState,
                                       std::uint32_t* returnLength) = 0;
    virtual Bool ExitWindowsEx(std::uint32_t flags, std::uint32_t reserved) = 0;
    virtual Bool CloseHandle(Handle object) = 0;
    virtual std::uint32_t GetLastError() = 0;
    // The system's own words for the last error, where it gave any, such as logind's error name
    // and message for a refused power-off; empty otherwise.
    virtual std::string GetLastErrorMessage() { return {}; }
};

}  // namespace platform
