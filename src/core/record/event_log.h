// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

#include "guard/authorized_list.h"
#include "guard/hang_up_report.h"
#include "guard/power_off_report.h"
#include "record/episode.h"
#include "record/fact_kind.h"
#include "record/journal_output.h"
#include "record/log_record.h"
#include "record/method_call.h"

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

// The record of what the guard does: one entry per event, with a priority, an Italian message
// and DIALSENTRY_* fields that journal queries can select on (`journalctl -t dialsentry
// DIALSENTRY_EVENT=hang-up`, `... DIALSENTRY_UNAUTHORIZED=Casa`). What fails again and again
// is recorded once per episode (see Episode), never once per check.
//
// Every entry has DIALSENTRY_EVENT; lists of names give one field per name, in order:
//   start              DIALSENTRY_MODE (standalone: its own guard, with DIALSENTRY_BACKEND,
//                      DIALSENTRY_FILE and DIALSENTRY_ENTRIES; view: the service's window)
//   snapshot-not-saved the snapshot of the phonebook could not be written (the message says why)
//   settings-not-kept  the service's schedules could not be read or kept
//   list               the administrator's list was read: DIALSENTRY_FILE, DIALSENTRY_ENTRIES,
//                      DIALSENTRY_LIST (ok, missing, unreadable, unsafe or not-saved)
//   hang-up, scheduled-hang-up, requested-hang-up (asked for on the system bus)
//                      DIALSENTRY_UNAUTHORIZED (each name refused: no line authorizes it, or its
//                      entry dials otherwise), DIALSENTRY_CHANGED (each of those refused because
//                      its entry was rewritten after the list was taken), DIALSENTRY_DIAL_BEFORE
//                      and DIALSENTRY_DIAL_AFTER (what it dialed then and dials now, for each
//                      change where both could be read),
//                      DIALSENTRY_CONNECTION (each active connection found),
//                      DIALSENTRY_HUNG_UP (each one hung up), DIALSENTRY_PENDING (each one asked
//                      to end and not yet gone when the run ended), DIALSENTRY_LIST when the list
//                      could not be used, DIALSENTRY_LATE=yes for a scheduled minute passed unseen
//   hang-up-failed     an episode of failed hang-ups starts: the same fields, and
//                      DIALSENTRY_NOT_HUNG_UP and DIALSENTRY_REASON (each failure, paired by
//                      order), DIALSENTRY_CAUSE (unauthorized, scheduled or requested)
//   hang-up-still-failing
//                      at most every ten minutes while it lasts: DIALSENTRY_ATTEMPTS and the
//                      failures
//   hang-up-failure-over
//                      it ended: DIALSENTRY_ATTEMPTS, DIALSENTRY_OUTCOME (gone: no connection is
//                      left to hang up; changed: another failure follows)
//   blind, still-blind, blind-over
//                      the guard cannot see every active connection: DIALSENTRY_REASON, and
//                      DIALSENTRY_ATTEMPTS for the last two
//   entry-changed      an authorized entry was rewritten after the list was taken, and will be
//                      refused: DIALSENTRY_CHANGED, DIALSENTRY_DIAL_BEFORE and
//                      DIALSENTRY_DIAL_AFTER where each could be read
//   authorized         a refused entry was authorized from its notice, or on the system bus:
//                      DIALSENTRY_CONNECTION, DIALSENTRY_FILE, and DIALSENTRY_CALLER_UID (the
//                      caller's user id, as the bus knows it) for the service
//   power-off          DIALSENTRY_TIME (HH:MM), DIALSENTRY_RESULT (accepted, refused or missed),
//                      DIALSENTRY_REASON and DIALSENTRY_DETAIL (the system's words) when refused
//   end                DIALSENTRY_CAUSE (exit-button, window-closed or signal), DIALSENTRY_SIGNAL
//   not-started        DIALSENTRY_CAUSE (already-running or not-responding), DIALSENTRY_REASON
//   reload             the service read its settings again: DIALSENTRY_CAUSE (signal: SIGHUP;
//                      request: the Reload method), DIALSENTRY_FILE, DIALSENTRY_ENTRIES
//   the kinds of record/fact_kind.cpp, each with the fields its line names
//   method-call        a call on the bus that changes something, granted or refused, once:
//                      DIALSENTRY_METHOD, DIALSENTRY_CALLER_UID, DIALSENTRY_CALLER_PID and
//                      DIALSENTRY_CALLER_UNIT where known, DIALSENTRY_AUTHORIZATION (granted or
//                      refused), DIALSENTRY_CHANGE (what it changed, or refused what it asked),
//                      DIALSENTRY_REASON when refused
class EventLog {
  public:
    using Writer = std::function<void(const LogRecord&)>;

    explicit EventLog(Writer write = journalOrStderr("dialsentry"));

    // The run has started with this Remote Access backend and these authorized connections; a
    // service tells how it checks ("events" or "every-second").
    void started(const QString& backend, const QString& file, int entryCount,
                 const QString& checkMode = {});
    // The run has started as the window of the machine's guard service, which guards.
    void viewStarted();
    // The snapshot could not be written; the guard reads an earlier one, if any.
    void snapshotNotSaved(const QString& message);
    // The service's schedules could not be read or kept (the message says why).
    void settingsNotKept(const QString& message);
    // The administrator's list was read afresh.
    void authorizedList(const QString& file, const QStringList& names, guard::ListProblem problem);
    // An authorized entry dials otherwise than when the list was taken.
    void entryChanged(const guard::EntryChange& change);
    // Every connection a hang-up found is down.
    void hungUp(const guard::HangUpReport& report);
    // A step of an episode of failed hang-ups; `report` is its latest attempt.
    void hangUpFailure(const guard::HangUpReport& report, Episode::Step step, int attempts);
    // A step of an episode of blindness, for the service's result `reason`.
    void blind(std::uint32_t reason, Episode::Step step, int attempts);
    // `name` was added to the list in `file`, by the user of the window or by the caller of the
    // service whose user id is `callerUid`.
    void authorized(const QString& name, const QString& file, std::optional<uint> callerUid = {});
    // The scheduled power-off was requested, or its minute passed unseen.
    void powerOff(const guard::PowerOffReport& report);
    // The run ends; signalName ("SIGTERM") goes with EndCause::Signal.
    void ended(EndCause cause, const QString& signalName = {});
    // This start did not run, because another Dialsentry holds the lock; `reason` says what went
    // wrong in reaching it.
    void notStarted(NotStartedCause cause, const QString& reason = {});
    // The service read its settings again: at SIGHUP (bySignal) or asked on the bus.
    void reloaded(bool bySignal, const QString& file, int entryCount);
    // A call that changes something was granted and done, or refused.
    void methodCalled(const MethodCall& call);
    // A fact told in named texts, as its kind writes it: its sentence, DIALSENTRY_EVENT its key,
    // and each of its fields as DIALSENTRY_<FIELD>.
    void told(const FactKind& kind, const guard::Fact& fact);

  private:
    void failureStarted(const guard::HangUpReport& report);
    void failureOver(int attempts, bool changed);

    Writer write_;
};

}  // namespace record
