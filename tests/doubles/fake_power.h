// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/power.h"

namespace doubles {

// An in-memory power layer that writes every call, with every argument and the bytes of the
// records it was handed, as one line of `calls`, for example
//   GetVersionExA(size=148 rest=zero)
//   OpenProcessToken(process=0xffffffff access=0x28)
//   LookupPrivilegeValueA(system="" name="SeShutdownPrivilege")
//   AdjustTokenPrivileges(token=0x1c disableAll=0 new=01000000... length=16 previous=0000...
//                         returnLength=set)
//   ExitWindowsEx(flags=5 reserved=0)
// Records are shown as the hex of all their bytes. Its answers are set through the fields.
class FakePower final : public platform::Power {
  public:
    // Answers.
    std::uint32_t platformId = platform::kVerPlatformWin32Nt;
    bool versionFails = false;  // GetVersionExA answers 0 and leaves the record alone
    platform::Handle processHandle = 0xFFFFFFFF;
    platform::Handle tokenHandle = 0x1C;
    platform::Luid luid = {0x13, 0};
    platform::Bool exitResult = 1;
    std::uint32_t lastError = 0;
    std::string lastErrorMessage;  // the system's words for a refusal

    // What was called, in order.
    std::vector<std::string> calls;
    int count(std::string_view operation) const;  // calls whose line starts with operation + "("

    platform::Bool GetVersionExA(platform::OsVersionInfoA* versionInfo) override;
    platform::Handle GetCurrentProcess() override;
    platform::Bool OpenProcessToken(platform::Handle process, std::uint32_t desiredAccess,
                                    platform::Handle* token) override;
    platform::Bool LookupPrivilegeValueA(const char* systemName, const char* name,
                                         platform::Luid* luid) override;
    platform::Bool AdjustTokenPrivileges(platform::Handle token,
                                         platform::Bool disableAllPrivileges,
                                         const platform::TokenPrivileges* newState,
                                         std::uint32_t bufferLength,
                                         platform::TokenPrivileges* previousState,
                                         std::uint32_t* returnLength) override;
    platform::Bool ExitWindowsEx(std::uint32_t flags, std::uint32_t reserved) override;
    platform::Bool CloseHandle(platform::Handle object) override;
    std::uint32_t GetLastError() override { return lastError; }
    std::string GetLastErrorMessage() override { return lastErrorMessage; }
};

// The hex of a record's bytes, two digits a byte, lower case.
std::string hexBytes(const void* data, std::size_t size);

}  // namespace doubles
