// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace service {

// The systemd unit a process runs in ("session-2.scope", "cron.service"), from the unified
// hierarchy's line of /proc/PID/cgroup: the last folder of its path named as a service or a
// scope. Empty when it cannot be had: the process is gone, the file is not what the kernel
// writes, or the name holds anything but the characters of a unit's name. At most 4 KiB is read.
// The pid may have been reused since the caller asked; the record says "where it can be had".
QString unitOfProcess(unsigned pid, const QString& procRoot = QStringLiteral("/proc"));

}  // namespace service
