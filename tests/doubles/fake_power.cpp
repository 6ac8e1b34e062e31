// SPDX-License-Identifier: MIT
#include "doubles/fake_power.h"

#include <cstdio>
#include <cstring>

namespace doubles {

namespace {

// Answers power calls from preset fields and logs each one as a line of text, which tests compare
// or count. A method writes its line before it fills any output, so the log shows the arguments as
// the caller passed them. The helpers here give handles, strings and raw records one fixed
// spelling, and null pointers are logged as "null" instead of being read.
std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

std::string quoted(const char* text) {
    // A null pointer prints as null without quotes, which keeps it apart from an empty string,
    // printed as "".
    return text == nullptr ? std::string("null") : '"' + std::string(text) + '"';
}

}  // namespace

std::string hexBytes(const void* data, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        // High digit first: byte 0x1C becomes "1c". The bytes are read as unsigned, so 0xFF
        // indexes digit 15 and not a negative place.
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}

int FakePower::count(std::string_view operation) const {
    int n = 0;
    for (const std::string& call : calls) {
        // The size test comes first so that reading the character after the name stays in range.
        // Requiring "(" there keeps a shorter name from matching: "GetVersion" does not count
        // "GetVersionExA(size=148 rest=zero)".
        if (call.size() > operation.size() && call.compare(0, operation.size(), operation) == 0 &&
            call[operation.size()] == '(') {
            ++n;
        }
    }
    return n;
}

platform::Bool FakePower::GetVersionExA(platform::OsVersionInfoA* versionInfo) {
    if (versionInfo == nullptr) {
        calls.push_back("GetVersionExA(null)");
        return 0;
    }
    // Everything after the size field should be zero: show it as "zero" or in full.
    const auto* rest = reinterpret_cast<const unsigned char*>(versionInfo) + 4;
    // With a record of 148 bytes, the 144 after the size field are checked.
    const std::size_t restSize = sizeof(platform::OsVersionInfoA) - 4;
    bool zero = true;
    for (std::size_t i = 0; i < restSize; ++i) {
        zero = zero && rest[i] == 0;
    }
    calls.push_back("GetVersionExA(size=" + std::to_string(versionInfo->dwOSVersionInfoSize) +
                    " rest=" + (zero ? std::string("zero") : hexBytes(rest, restSize)) + ")");
    // The call is already logged, so a failed query still counts.
    if (versionFails) {
        return 0;
    }
    // Only these four fields are written; the size and the rest of the record stay as the caller
    // left them.
    versionInfo->dwMajorVersion = 5;
    versionInfo->dwMinorVersion = 1;
    versionInfo->dwBuildNumber = 2600;
    versionInfo->dwPlatformId = platformId;
    return 1;
}

platform::Handle FakePower::GetCurrentProcess() {
    calls.push_back("GetCurrentProcess()");
    return processHandle;
}

platform::Bool FakePower::OpenProcessToken(platform::Handle process, std::uint32_t desiredAccess,
                                           platform::Handle* token) {
    calls.push_back("OpenProcessToken(process=" + hex(process) + " access=" + hex(desiredAccess) +
                    (token == nullptr ? " token=null" : "") + ")");
    // A missing output pointer is logged and then refused, with nothing written.
    if (token == nullptr) {
        return 0;
    }
    *token = tokenHandle;
    return 1;
}

platform::Bool FakePower::LookupPrivilegeValueA(const char* systemName, const char* name,
                                                platform::Luid* luidOut) {
    calls.push_back("LookupPrivilegeValueA(system=" + quoted(systemName) + " name=" + quoted(name) +
                    (luidOut == nullptr ? " luid=null" : "") + ")");
    if (luidOut == nullptr) {
        return 0;
    }
    *luidOut = luid;
    return 1;
}

platform::Bool FakePower::AdjustTokenPrivileges(platform::Handle token,
                                                platform::Bool disableAllPrivileges,
                                                const platform::TokenPrivileges* newState,
                                                std::uint32_t bufferLength,
                                                platform::TokenPrivileges* previousState,
                                                std::uint32_t* returnLength) {
    // Both records are dumped in memory order, so on a little-endian machine a leading 32-bit
    // count of 1 shows as 01000000. The previous state is shown as it came in; neither it nor the
    // return length is filled.
    calls.push_back(
        "AdjustTokenPrivileges(token=" + hex(token) +
        " disableAll=" + std::to_string(disableAllPrivileges) + " new=" +
        (newState == nullptr ? std::string("null") : hexBytes(newState, sizeof *newState)) +
        " length=" + std::to_string(bufferLength) + " previous=" +
        (previousState == nullptr ? std::string("null")
                                  : hexBytes(previousState, sizeof *previousState)) +
        " returnLength=" + (returnLength == nullptr ? "null" : "set") + ")");
    // Success whatever the arguments. As in Windows, a privilege that was not assigned shows only
    // in GetLastError, which a test sets through `lastError`.
    return 1;
}

platform::Bool FakePower::ExitWindowsEx(std::uint32_t flags, std::uint32_t reserved) {
    calls.push_back("ExitWindowsEx(flags=" + std::to_string(flags) +
                    " reserved=" + std::to_string(reserved) + ")");
    // A refusal is set by `exitResult` alone; the flags do not affect the answer.
    return exitResult;
}

platform::Bool FakePower::CloseHandle(platform::Handle object) {
    calls.push_back("CloseHandle(" + hex(object) + ")");
    return 1;
}

}  // namespace doubles
