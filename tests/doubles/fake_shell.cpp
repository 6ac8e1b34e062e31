// SPDX-License-Identifier: MIT
#include "doubles/fake_shell.h"

#include <cstring>

namespace doubles {

namespace {

// Keeps shell calls by value, so a test can look at them after the caller's own buffers are gone,
// and replies with the answers set in the fake's fields. A null text becomes nullopt, which stays
// distinct from an empty string.
std::optional<std::string> text(const char* value) {
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

}  // namespace

// Without a record the array stays all zero; check `record` to tell that from a record of zeros.
std::array<unsigned char, sizeof(platform::NotifyIconDataA)> FakeShell::NotifyCall::bytes() const {
    std::array<unsigned char, sizeof(platform::NotifyIconDataA)> copy{};
    if (record) std::memcpy(copy.data(), &*record, copy.size());
    return copy;
}

std::int32_t FakeShell::Shell_NotifyIconA(std::uint32_t message,
                                          const platform::NotifyIconDataA* data) {
    NotifyCall call{message, std::nullopt};
    // Copies the structure itself; pointers to it are not kept.
    if (data != nullptr) call.record = *data;
    notifyCalls.push_back(call);
    return notifyAnswer;
}

std::uint32_t FakeShell::ShellExecuteA(platform::Hwnd owner, const char* operation,
                                       const char* file, const char* parameters,
                                       const char* directory, std::int32_t showCommand) {
    executeCalls.push_back(
        {owner, text(operation), text(file), text(parameters), text(directory), showCommand});
    return executeAnswer;
}

}  // namespace doubles
