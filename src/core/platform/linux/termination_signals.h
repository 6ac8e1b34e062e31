// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <csignal>
#include <map>

namespace desktop {

// SIGTERM, SIGINT and SIGHUP, turned from the default action (the end of the process, mid-work)
// into an event of the event loop: the handler only writes the signal's number to a pipe, whose
// other end a QSocketNotifier watches. A signal the program was started with ignored (SIGHUP under
// nohup, SIGINT in a shell's background job) stays ignored.
//
// One object at a time; its destructor puts the previous actions back.
class TerminationSignals final : public QObject {
    Q_OBJECT
  public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // "SIGTERM", "SIGINT", "SIGHUP".
    static QString name(int signal);

  signals:
    void received(int signal);

  private:
    static void handle(int signal);
    void readPipe();

    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    std::map<int, struct sigaction> previous_;
};

}  // namespace desktop
