#pragma once

#include <sys/types.h>

#include <QString>
#include <QStringList>
#include <optional>

namespace support {

// A child process the test starts with the argument vector it chooses (argv[0] included) and
// reaps itself. How it ended tells whether, and by which signal, it was stopped.
class StandInProcess {
  public:
    StandInProcess(const QString& program, const QStringList& arguments);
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

// Makes a process visible in a private stand-in for /proc, so a backend pointed there sees the
// test's own processes and never anything else running on the machine.
void exposeProcess(const QString& procFolder, pid_t pid);

}  // namespace support
