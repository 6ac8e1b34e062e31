// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>

#include "record/hang_up_failure.h"
#include "record/journal_output.h"
#include "record/log_record.h"

namespace record {

// How a run came to its end.
enum class EndCause {
    ExitButton,    // the exit button, or "Esci" on the notification icon, which does the same
    WindowClosed,  // the window closed by the desktop or the session
    Signal,        // SIGTERM, SIGINT or SIGHUP
};

// Why a start did not run.
enum class NotStartedCause {
    AlreadyRunning,  // a hidden start found another Dialsentry running, which answered
    NotResponding,   // another Dialsentry holds the lock but does not answer
};

// The record of what the program does: one entry per event, with a priority, an Italian message
// and DIALSENTRY_* fields that journal queries can select on (`journalctl -t dialsentry
// DIALSENTRY_EVENT=hang-up`, `... DIALSENTRY_CONNECTION=Casa`).
//
// Every entry has DIALSENTRY_EVENT; lists of names give one field per name, in order:
//   start              DIALSENTRY_BACKEND, DIALSENTRY_FILE, DIALSENTRY_ENTRIES
//   hang-up, hang-up-failed, scheduled-hang-up
//                      DIALSENTRY_CONNECTION (each active connection found),
//                      DIALSENTRY_HUNG_UP (each one hung up),
//                      DIALSENTRY_NOT_HUNG_UP and DIALSENTRY_REASON (each failure, paired by order)
//   power-off          DIALSENTRY_TIME (HH:MM), DIALSENTRY_RESULT (accepted or refused),
//                      DIALSENTRY_REASON when refused
//   end                DIALSENTRY_CAUSE (exit-button, window-closed or signal), DIALSENTRY_SIGNAL
//   not-started        DIALSENTRY_CAUSE (already-running or not-responding), DIALSENTRY_REASON
class EventLog {
  public:
    using Writer = std::function<void(const LogRecord&)>;

    explicit EventLog(Writer write = &writeToJournalOrStderr);

    // The run has started with this Remote Access backend and these authorized connections.
    void started(const QString& backend, const QString& file, int entryCount);
    // An unauthorized connection was active, and every active connection has been hung up.
    void hungUp(const QStringList& found, const QStringList& hungUp);
    // An unauthorized connection was active, and some active connections are still up.
    void hangUpFailed(const QStringList& found, const QList<HangUpFailure>& failures);
    // The scheduled hang-up time came.
    void scheduledHangUp(const QStringList& found, const QStringList& hungUp,
                         const QList<HangUpFailure>& failures);
    // The scheduled power-off time came and the request was made.
    void powerOffRequested(const QTime& time, bool accepted, const QString& reason);
    // The run ends; signalName ("SIGTERM") goes with EndCause::Signal.
    void ended(EndCause cause, const QString& signalName = {});
    // This start did not run, because another Dialsentry holds the lock; `reason` says what went
    // wrong in reaching it.
    void notStarted(NotStartedCause cause, const QString& reason = {});

  private:
    Writer write_;
};

}  // namespace record
