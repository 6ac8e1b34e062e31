// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::linux_backend {

// Whether the process folder may hide processes from this process. Mounted with hidepid (1 or
// noaccess, 2 or invisible, 4 or ptraceable), proc shows an ordinary user only his own
// processes whole: root's pppd is then out of sight, or cannot be told from any other process.
// Root sees them all, and so does a member of the group that the mount names with gid=. The
// mount is the last one of the mount table (/proc/self/mountinfo) that holds the folder; when
// the table cannot be read, nothing tells that every process is seen.
class ProcVisibility {
  public:
    static bool hidesProcessesFromThisProcess(const std::filesystem::path& mountTable,
                                              const std::filesystem::path& procFolder);

  private:
    struct Mount {
        std::string point;
        std::string type;
        std::vector<std::string> options;  // the mount's own, then the file system's
    };

    static std::optional<Mount> mountHolding(const std::filesystem::path& mountTable,
                                             const std::filesystem::path& folder);
    static std::optional<Mount> readMount(std::string_view line);
    static std::string unescaped(std::string_view field);
    static bool holds(std::string_view mountPoint, std::string_view path);
    static bool isInGroup(std::string_view group);
};

}  // namespace platform::linux_backend
