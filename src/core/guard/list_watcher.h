// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

class QSocketNotifier;

namespace guard {

// Tells the watch when an administrator's list may have changed, and whether a write of it is
// still under way, from the kernel's word on the list's folder (inotify). A write counts once it
// is complete: the writer closed the file (IN_CLOSE_WRITE), or a whole file was renamed into
// place (IN_MOVED_TO). A file truncated, created or written and not yet closed is a write under
// way, and reading it then could see it empty or cut; a write left open longer than kWriteGrace
// counts as done, so that a writer that never closes cannot hold an edit back for ever. A change
// of the file's or the folder's owner or mode, or a removal, is a change at once.
class ListWatcher final : public QObject {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds kWriteGrace{5000};

    ListWatcher();  // watches nothing yet
    ~ListWatcher() override;
    ListWatcher(const ListWatcher&) = delete;
    ListWatcher& operator=(const ListWatcher&) = delete;

    // Watches the folder of `file` from now on, or again if it was made afresh; nothing changes
    // when it is already watched. A folder that is not there is not watched.
    void watch(const QString& file);
    void stop();

    // Whether the system told of a change since the list was last read.
    bool told() const { return told_; }
    // Whether the list's folder is watched: a change of the list is told.
    bool watching() const { return folderWatch_ >= 0; }
    // Takes in what the system has told so far, and answers whether no write is under way.
    bool settled();
    // The list was read; and, when the read saw it change, to be read again.
    void read() { told_ = false; }
    void tell() { told_ = true; }

  Q_SIGNALS:
    // The system told of a change, as it came, where none was told since the list was read.
    void changed();

  private:
    void takeEvents();
    void take(int watch, std::uint32_t mask, const char* name);

    int fd_ = -1;
    int folderWatch_ = -1;
    QByteArray fileName_;
    QSocketNotifier* notifier_ = nullptr;
    bool told_ = true;
    std::optional<std::chrono::steady_clock::time_point> writeBegan_;
};

}  // namespace guard
