// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::linux_backend {

class FolderReader;

// A network link of type PPP that is up.
struct PppLink {
    std::string name;
    int index = 0;  // the kernel's interface index
};

// The network links of type PPP (ARPHRD_PPP) that are up, as the network class folder shows
// them (/sys/class/net), whatever their names: pppd's `ifname` option may call one anything.
// Which pppd made a link is what pppd writes in the run folder (/run/NAME.pid) once the link is
// named; before that, or where it did not, links and pppds are only counted against each other.
class PppLinks {
  public:
    PppLinks(std::filesystem::path netClassFolder, std::filesystem::path runFolder);

    // Every such link, oldest first. Nothing when the folder is there and could not be read
    // whole; a machine without it has no links to show.
    std::optional<std::vector<PppLink>> up() const;
    // The links that none of these pppds accounts for: a link whose pid file names one of them
    // is that pppd's; of the others, as many as there are pppds left over count as theirs, the
    // oldest first, since a pppd makes one link at most. Nothing when they could not be read.
    std::optional<std::vector<PppLink>> unaccountedFor(std::vector<pid_t> pppds) const;
    // Whether the link of this name is still that one, of type PPP and up.
    bool isUp(const PppLink& link) const;

  private:
    static std::optional<PppLink> readUpPppLink(FolderReader& links, const std::string& name);
    static std::optional<pid_t> pidFileOwner(FolderReader& run, const std::string& linkName);

    std::filesystem::path netClassFolder_;
    std::filesystem::path runFolder_;
};

}  // namespace platform::linux_backend
