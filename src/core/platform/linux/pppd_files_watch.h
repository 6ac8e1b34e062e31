// SPDX-License-Identifier: MIT
#pragma once

#include <QSocketNotifier>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/linux/file_descriptor.h"

namespace platform::linux_backend {

// Tells when a file pppd reads for a peer may have changed, through the kernel's file events
// (inotify), so that what was read of them holds until then and they are not read again at
// every check. A file is watched through its folder, for its name alone (written and closed,
// made, removed, moved in or out, its mode or links changed: an editor's replacement too), and,
// where it is a regular file, itself, following links, for a write through another name. A
// folder may be watched for every name in it (the peers folder: a peer added). The kernel's
// queue overflowing, or a watch it drops, counts as a change of everything.
//
// Where the kernel's file events cannot be had, everything counts as changed at every look.
class PppdFilesWatch {
  public:
    PppdFilesWatch();
    ~PppdFilesWatch();
    PppdFilesWatch(const PppdFilesWatch&) = delete;
    PppdFilesWatch& operator=(const PppdFilesWatch&) = delete;

    struct Watched {
        bool complete = false;  // every file is watched
        bool added = false;     // some file was not watched before
    };
    Watched watchFiles(const std::vector<std::filesystem::path>& files);
    bool watchFolder(const std::filesystem::path& folder);

    // Whether the kernel's file events can be had at all.
    bool watching() const { return fd_.valid(); }
    // Whether something watched may have changed since the last answer.
    bool takeChanged();
    // Calls `changed` on the program's thread whenever something watched may have changed.
    void onChanged(std::function<void()> changed);

  private:
    struct Names {
        bool all = false;
        std::set<std::string> names;
    };
    int addWatch(const std::filesystem::path& path, std::uint32_t mask);
    void readEvents();

    FileDescriptor fd_;
    std::unordered_map<int, Names> watched_;
    bool changed_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> onChanged_;
};

}  // namespace platform::linux_backend
