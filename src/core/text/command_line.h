// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace desktop {

// The program's command line, read with QCommandLineParser before anything else is made, so that
// it works without a display:
//   -h, --help     the help text on stdout, status 0, nothing started
//   -v, --version  "Dialsentry 2.0" on stdout, status 0, nothing started
//   --minimized    start hidden behind the notification icon, for autostart
//   --history [N]  print the last N events of the record (100 without N) and end, with no
//                  display; also written --history=N
// An unknown option, a value given to an option other than --history, a count that is not a
// whole number from 1 up, or any other argument is a mistake: a message naming it on stderr,
// status 2.
class CommandLine {
  public:
    // The run does not start: print `text` (on stdout for status 0, on stderr otherwise) and end
    // with `status`.
    struct Exit {
        int status;
        QString text;
    };

    static constexpr int kUsageError = 2;

    // arguments[0] is the program.
    explicit CommandLine(const QStringList& arguments);
    // argv decoded as the system's file names are.
    static QStringList argumentsOf(int argc, const char* const* argv);

    const std::optional<Exit>& exit() const { return exit_; }
    bool startsMinimized() const { return startsMinimized_; }
    // How many events --history asks for; nothing without it.
    std::optional<int> historyCount() const { return historyCount_; }

  private:
    std::optional<Exit> exit_;
    bool startsMinimized_ = false;
    std::optional<int> historyCount_;
};

}  // namespace desktop
