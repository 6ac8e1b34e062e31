// SPDX-License-Identifier: MIT
#include "platform/linux/pppd_files_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace platform::linux_backend {
namespace {

constexpr std::uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE |
                                        IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                        IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::uint32_t kFileEvents =
    IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

bool isRegularFile(const std::filesystem::path& path) {
    struct stat file {};
    return ::stat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode);
}

}  // namespace

PppdFilesWatch::PppdFilesWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

PppdFilesWatch::~PppdFilesWatch() {
    notifier_.reset();
}

PppdFilesWatch::Watched PppdFilesWatch::watchFiles(
    const std::vector<std::filesystem::path>& files) {
    Watched result{fd_.valid(), false};
    for (const std::filesystem::path& file : files) {
        const int folder = addWatch(file.parent_path(), kFolderEvents);
        if (folder < 0) {
            result.complete = false;
            continue;
        }
        result.added =
            watched_[folder].names.insert(file.filename().native()).second || result.added;
        if (!isRegularFile(file)) continue;
        const int self = addWatch(file, kFileEvents);
        if (self < 0) continue;  // replaced meanwhile: its folder tells
        result.added = !watched_[self].all || result.added;
        watched_[self].all = true;
    }
    return result;
}

bool PppdFilesWatch::watchFolder(const std::filesystem::path& folder) {
    const int wd = addWatch(folder, kFolderEvents);
    if (wd < 0) return false;
    watched_[wd].all = true;
    return true;
}

int PppdFilesWatch::addWatch(const std::filesystem::path& path, std::uint32_t mask) {
    if (!fd_.valid() || path.empty()) return -1;
    return ::inotify_add_watch(fd_.get(), path.c_str(), mask);
}

bool PppdFilesWatch::takeChanged() {
    if (!fd_.valid()) return true;
    readEvents();
    return std::exchange(changed_, false);
}

void PppdFilesWatch::onChanged(std::function<void()> changed) {
    onChanged_ = std::move(changed);
    if (!fd_.valid() || notifier_) return;
    notifier_ = std::make_unique<QSocketNotifier>(fd_.get(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
        readEvents();
        if (changed_ && onChanged_) onChanged_();
    });
}

// Every event waiting is read; the change is kept until it is taken.
void PppdFilesWatch::readEvents() {
    alignas(inotify_event) std::array<char, 16384> buffer;
    for (;;) {
        const ssize_t got = ::read(fd_.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        for (std::size_t at = 0; at + sizeof(inotify_event) <= static_cast<std::size_t>(got);) {
            inotify_event event;
            std::memcpy(&event, buffer.data() + at, sizeof event);
            if (event.len > static_cast<std::size_t>(got) - at - sizeof event) return;
            const std::string_view name(buffer.data() + at + sizeof event,
                                        ::strnlen(buffer.data() + at + sizeof event, event.len));
            at += sizeof event + event.len;
            const auto watched = watched_.find(event.wd);
            if ((event.mask & IN_Q_OVERFLOW) != 0 || watched == watched_.end()) {
                changed_ = changed_ || (event.mask & IN_Q_OVERFLOW) != 0;
                continue;
            }
            if ((event.mask & IN_IGNORED) != 0) {
                watched_.erase(watched);
                changed_ = true;
                continue;
            }
            const Names& names = watched->second;
            if (names.all || name.empty() || names.names.contains(std::string(name)))
                changed_ = true;
        }
    }
}

}  // namespace platform::linux_backend
