// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/shellapi.h"

namespace doubles {

// An in-memory shell layer that keeps every call with a copy of what it was handed. Its answers
// are set through the fields.
class FakeShell final : public platform::Shell {
  public:
    struct NotifyCall {
        std::uint32_t message;
        std::optional<platform::NotifyIconDataA> record;  // none when handed a null record
        std::array<unsigned char, sizeof(platform::NotifyIconDataA)> bytes() const;
    };
    struct ExecuteCall {
        platform::Hwnd owner;
        std::optional<std::string> operation;  // none for a null text
        std::optional<std::string> file;
        std::optional<std::string> parameters;
        std::optional<std::string> directory;
        std::int32_t showCommand;
    };

    // Answers.
    std::int32_t notifyAnswer = 1;
    std::uint32_t executeAnswer = 42;

    // What was called, in order.
    std::vector<NotifyCall> notifyCalls;
    std::vector<ExecuteCall> executeCalls;

    std::int32_t Shell_NotifyIconA(std::uint32_t message,
                                   const platform::NotifyIconDataA* data) override;
    std::uint32_t ShellExecuteA(platform::Hwnd owner, const char* operation, const char* file,
                                const char* parameters, const char* directory,
                                std::int32_t showCommand) override;
};

}  // namespace doubles
