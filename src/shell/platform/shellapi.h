// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The shell's notification-icon and open services, with the 88-byte icon record laid out byte for
// byte. Window and icon handles are 32-bit numbers the shell layer maps to real objects.

using Hwnd = std::uint32_t;
using Hicon = std::uint32_t;

inline constexpr std::uint32_t kNimAdd = 0;
inline constexpr std::uint32_t kNimDelete = 2;
inline constexpr std::uint32_t kNifMessage = 1;
inline constexpr std::uint32_t kNifIcon = 2;
inline constexpr std::uint32_t kNifTip = 4;
inline constexpr std::uint32_t kWmMouseMove = 512;
inline constexpr std::uint32_t kWmLButtonDown = 513;
inline constexpr std::int32_t kSwShowNormal = 1;

struct NotifyIconDataA {
    std::uint32_t cbSize;
    Hwnd hWnd;
    std::uint32_t uID;
    std::uint32_t uFlags;
    std::uint32_t uCallbackMessage;
    Hicon hIcon;
    char szTip[64];
};
static_assert(sizeof(NotifyIconDataA) == 88);
static_assert(offsetof(NotifyIconDataA, hWnd) == 4);
static_assert(offsetof(NotifyIconDataA, uID) == 8);
static_assert(offsetof(NotifyIconDataA, uFlags) == 12);
static_assert(offsetof(NotifyIconDataA, uCallbackMessage) == 16);
static_assert(offsetof(NotifyIconDataA, hIcon) == 20);
static_assert(offsetof(NotifyIconDataA, szTip) == 24);

class Shell {
  public:
    virtual ~Shell() = default;

    virtual std::int32_t Shell_NotifyIconA(std::uint32_t message, const NotifyIconDataA* data) = 0;
    // Answers a value above 32 when the target could be handed on.
    virtual std::uint32_t ShellExecuteA(Hwnd owner, const char* operation, const char* file,
                                        const char* parameters, const char* directory,
                                        std::int32_t showCommand) = 0;
};

}  // namespace platform
