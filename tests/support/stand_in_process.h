// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <QString>
#include <QStringList>
#include <optional>

namespace support {

// A child process the test starts with the argument vector it chooses (argv[0] included) and
// reaps itself, as the test's own user or, when the test runs as root, as another user. How it
// ended tells whether, and by which signal, it was stopped.
class StandInProcess {
  public:
    StandInProcess(const QString& program, const QStringList& arguments,
                   std::optional<uid_t> user = std::nullopt);
    StandInProcess(const StandInProcess&) = delete;
    StandInProcess& operator=(const StandInProcess&) = delete;
    ~StandInProcess();

    pid_t pid() const { return pid_; }
    // The signal that ended it, 0 for a normal exit, or nothing while it still runs after
    // waiting up to timeoutMs.
    std::optional<int> endingSignal(int timeoutMs);

  private:
    void waitForExec(const QStringList& arguments) const;

    pid_t pid_ = -1;
    std::optional<int> ending_;
};

}  // namespace support

namespace support {

// Whether a backend may read which program an exposed process runs, as root may read it of any
// process. The program shown is the one the process runs when it is exposed: a process that turns
// into another program later must not show it.
enum class ProgramShown { No, Yes };

// Makes a process visible in a private stand-in for /proc, so a backend pointed there sees the
// test's own processes and never anything else running on the machine. Its command line, stat
// line and kernel name are the real ones, as they change, and so is its page map where its
// program is shown. Its status is the real one as it is
// when it is exposed, but claims the effective user id given, root by default, so that a test
// need not run as root to show a pppd; with none, the real status shows as it changes.
void exposeProcess(const QString& procFolder, pid_t pid, std::optional<uid_t> effectiveUid = 0,
                   ProgramShown program = ProgramShown::No);

// The child of a process that runs with this argument vector, once it does (within two
// seconds); nothing when none does.
std::optional<pid_t> childOf(pid_t parent, const QStringList& arguments);

}  // namespace support
