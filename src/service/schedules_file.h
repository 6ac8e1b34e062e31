// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include "guard/watch.h"

namespace service {

// The service's two schedules, kept in its state folder so that they survive a restart. Written
// whole or not at all, never through a link (one in its place is replaced) and never read
// through one; a file that cannot be read, or holds a time that is no time, gives the
// design values (off, 00:00) and says why.
class SchedulesFile {
  public:
    struct Schedules {
        guard::Watch::Schedule disconnect;
        guard::Watch::Schedule shutdown;
    };

    explicit SchedulesFile(QString path) : path_(std::move(path)) {}

    // The schedules kept, and in `problem` what was wrong with the file, if anything.
    Schedules load(QString* problem) const;
    // Empty, or why the schedules could not be kept.
    QString save(const Schedules& schedules) const;

    const QString& path() const { return path_; }

  private:
    QString path_;
};

}  // namespace service
