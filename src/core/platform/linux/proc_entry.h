// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace platform::linux_backend {

// A file of a process's folder, relative to the process folder ("1234/comm").
inline std::string fileOf(pid_t pid, const char* file) {
    return std::to_string(pid) + '/' + file;
}

// The pid a name of the process folder stands for; nothing for any other name.
inline std::optional<pid_t> pidOf(std::string_view name) {
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size() || pid <= 0) return std::nullopt;
    return pid;
}

}  // namespace platform::linux_backend
