// SPDX-License-Identifier: MIT
#include "guard/list_watcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <cstring>

namespace guard {
namespace {

constexpr std::uint32_t kWrite = IN_MODIFY | IN_CREATE;
constexpr std::uint32_t kWriteDone = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE;
constexpr std::uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;
constexpr std::uint32_t kWatched =
    kWrite | kWriteDone | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

ListWatcher::ListWatcher() = default;

ListWatcher::~ListWatcher() {
    delete notifier_;  // before its descriptor is closed
    if (fd_ >= 0) ::close(fd_);
}

// The kernel's instance is made at the first list watched: a guard on the snapshot needs none.
void ListWatcher::watch(const QString& file) {
    if (fd_ < 0) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0) return;
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] {
            const bool toldBefore = told_;
            takeEvents();
            if (told_ && !toldBefore) Q_EMIT changed();
        });
    }
    const QFileInfo info(file);
    fileName_ = QFile::encodeName(info.fileName());
    const int folder =
        ::inotify_add_watch(fd_, QFile::encodeName(info.absolutePath()).constData(), kWatched);
    if (folderWatch_ >= 0 && folderWatch_ != folder) ::inotify_rm_watch(fd_, folderWatch_);
    folderWatch_ = folder;
}

void ListWatcher::stop() {
    if (fd_ >= 0 && folderWatch_ >= 0) ::inotify_rm_watch(fd_, folderWatch_);
    folderWatch_ = -1;
    writeBegan_.reset();
    told_ = true;
}

bool ListWatcher::settled() {
    takeEvents();
    if (writeBegan_ && std::chrono::steady_clock::now() - *writeBegan_ >= kWriteGrace)
        writeBegan_.reset();
    return !writeBegan_;
}

void ListWatcher::takeEvents() {
    if (fd_ < 0) return;
    alignas(inotify_event) std::array<char, 4096> buffer;
    for (;;) {
        const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            take(event->wd, event->mask, event->len > 0 ? event->name : nullptr);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

// An event of the folder itself, or of the list's name in it; other files are no concern.
void ListWatcher::take(int watch, std::uint32_t mask, const char* name) {
    if ((mask & IN_Q_OVERFLOW) != 0) {
        told_ = true;
        return;
    }
    if (watch != folderWatch_) return;  // a folder watched before
    if (name == nullptr) {
        if ((mask & kFolderGone) != 0) folderWatch_ = -1;
        if ((mask & (kFolderGone | IN_ATTRIB)) != 0) told_ = true;
        return;
    }
    if (fileName_ != name) return;
    told_ = true;
    if ((mask & kWriteDone) != 0) {
        writeBegan_.reset();
    } else if ((mask & kWrite) != 0 && !writeBegan_) {
        writeBegan_ = std::chrono::steady_clock::now();
    }
}

}  // namespace guard
