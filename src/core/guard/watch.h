// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "guard/authorized_list.h"
#include "guard/fact.h"
#include "guard/hang_up_report.h"
#include "guard/hang_up_tracker.h"
#include "guard/known_entries.h"
#include "guard/list_keeper.h"
#include "guard/listed_connection.h"
#include "guard/power_off_report.h"
#include "guard/schedule_clock.h"
#include "guard/status.h"
#include "platform/forms_runtime.h"
#include "platform/held_connections.h"
#include "platform/power.h"
#include "platform/ras.h"
#include "platform/ras_records.h"
#include "platform/record_buffer.h"

namespace guard {

// The connection guard, with no window of its own. At start EnumTelf takes the snapshot of the
// phonebook into Dialsentry.dat (or the administrator's list is read instead); then every check
// (the one-second tick, or at once when the service reports a change) finds the active
// connections, hangs up every connection when any active connection is not authorized, and
// carries out the scheduled hang-up and power-off. What it has to show or tell it reports
// through its signals; the status once at the end of every check, and before that, where there
// are connections to judge, the first of them while they are judged.
//
// One check sees one list of the active connections, taken from the service when it starts;
// every query of the check is answered from it, while hang-ups act on the live service. A check
// lets pending events run while it reads the file; a tick that comes due meanwhile is dropped,
// and a change reported meanwhile is checked as soon as the check ends.
//
// A connection is authorized when its name is a line of the list and, where the service tells
// what an entry dials and runs beyond its name (its dial identity), its entry still has the
// identity it had when the list was taken (see KnownEntries): a rewritten entry is refused until
// the list is taken again, and authorized again once it is put back. An entry rewritten while
// no connection uses it is told when the service reports it, once for each new identity. A hang-up
// is done once the service no longer lists the connection: until then it is under way, and a
// connection still listed kHangUpDeadline after it was first asked to end has not been hung up.
//
// What decides the list (ListKeeper), what follows a hang-up to its end (HangUpTracker) and the
// schedules' clock (ScheduleClock) are its parts; the watch makes the calls to the service and
// the power layer, and reports.
class Watch final : public QObject {
    Q_OBJECT
  public:
    // One of the two scheduled actions as the user has set it.
    using Schedule = ScheduleClock::Schedule;

    static constexpr std::chrono::milliseconds kHangUpDeadline = HangUpTracker::kDeadline;

    Watch(platform::RemoteAccess& ras, platform::Power& power, platform::FormsRuntime runtime,
          AuthorizedList list = AuthorizedList::snapshot());

    // How a started guard is driven: a check once a second and whenever the service reports a
    // change; or, where the service tells every change (see RemoteAccess::tellsEveryChange),
    // only when it or the list's folder reports one, and at the minutes the schedules act or warn
    // in. On change, while something is seen only by asking again (the service cannot tell
    // every change for now, a hang-up is under way, the list's folder cannot be watched or a
    // write of the list is under way), it checks once every interval as well.
    enum class CheckMode { EverySecond, OnChange };

    // For a guard that owns no timer of its own to drive it: takes the snapshot, or reads the
    // administrator's list, then checks as `preferred` asks where it can, else once a second.
    void start(CheckMode preferred = CheckMode::EverySecond);
    CheckMode checkMode() const { return mode_; }
    // The interval of the checks made once every interval; a second unless set.
    void setCheckInterval(std::chrono::milliseconds interval);

    // From now on the names come from `list`: a snapshot is taken, a kept one or the
    // administrator's list read, at once. For a service told to read its settings again.
    void useList(const AuthorizedList& list);
    const AuthorizedList& list() const { return keeper_.list(); }

    // The authorized entries as they stood when a kept list was taken, kept beside it by whoever
    // keeps it: a restart does not take them afresh from entries changed while it was down. Each
    // one that dials otherwise now is told at once.
    void restoreKnownEntries(const std::vector<std::string>& names,
                             const std::vector<std::string>& identities,
                             const std::vector<std::string>& dials);

    // Takes the snapshot of the phonebook; called once, at start.
    void EnumTelf();
    // The name of the first active connection, or nothing when none is active.
    std::optional<std::string> EnumConn();
    // Hangs up every active connection.
    HangUpReport ExitConn();

    // Hangs up every active connection at someone's request, as a check would: the report is
    // told once the connections are gone. Answers what was asked and found at once.
    HangUpReport hangUpOnRequest();

    // The run ends: every hang-up still under way is told as it stands, its connections asked to
    // end and not yet gone among `pending`, so that what was found and asked is not lost.
    void tellHangUpsUnderWay();

    // The tick of the watch timer: one check, unless one is running.
    void tmrConn_Timer();
    // From now on a change the service reports is checked at once.
    void checkNewConnections();

    void setDisconnectSchedule(const Schedule& schedule) {
        clock_.setDisconnect(schedule);
        armNextCheck();
    }
    void setShutdownSchedule(const Schedule& schedule) {
        clock_.setShutdown(schedule);
        armNextCheck();
    }
    const Schedule& disconnectSchedule() const { return clock_.disconnect(); }
    const Schedule& shutdownSchedule() const { return clock_.shutdown(); }

    // Where the authorized-connections file is written at start and read by every check.
    QString authorizedFilePath() const { return keeper_.filePath(); }
    // The authorized names as last listed, and what is wrong with an administrator's list.
    const QStringList& authorizedNames() const { return keeper_.names(); }
    ListProblem listProblem() const { return keeper_.problem(); }
    const Status& status() const { return status_; }
    // The names of the connections the last check found active.
    const QStringList& activeNames() const { return activeNames_; }
    // The authorized entries as the list was last taken: identities and what each dials.
    const KnownEntries& knownEntries() const { return keeper_.knownEntries(); }

    void setHangUpDeadline(std::chrono::milliseconds deadline) { hangUps_.setDeadline(deadline); }

    // The user allows `name` from now on, as if its entry had been in the phonebook at start:
    // the entry's identity as the service gives it now is kept, and on a snapshot the name is
    // added to the file. A connection of that name that is up now is not spared: it stays
    // refused until it ends, and only the next dial is allowed. Answers an empty text, or why
    // the name was not added (none can be to an administrator's list, nor a name that cannot be
    // a line).
    QString authorize(const std::string& name);

  Q_SIGNALS:
    void statusChanged(const guard::Status& status);
    // What the status line shows while a check judges the active connections: the first of them,
    // before any hang-up. Judging lets events run while it reads the list, and a window drawn
    // meanwhile shows the connection being judged; the check's own status follows at its end.
    void judging(const guard::Status& status);
    // The snapshot found no entry in the phonebook.
    void phonebookEmpty();
    void entriesListed(const QStringList& names);
    void snapshotTaken(const QString& filePath, int entryCount);
    void snapshotNotSaved(const QString& message);
    // An administrator's list was read with other names than before, or became (un)usable.
    void authorizedListChanged(const QStringList& names, guard::ListProblem problem);
    // An authorized entry dials or runs something else than when the list was taken: told once
    // for each new identity, as soon as the service reports it.
    void entryChanged(const guard::EntryChange& change);
    // A hang-up that is over: every connection it found is gone, or some failed.
    void hungUp(const guard::HangUpReport& report);
    // The scheduled power-off was requested, or its minute passed unseen; told once a minute for
    // each outcome, however many checks the minute holds.
    void powerOff(const guard::PowerOffReport& report);
    // A fact told in named texts (see guard::Fact): the minute before the power-off, "time".
    void told(const guard::Fact& fact);

  private:
    void connectionMade();
    void check();
    void armNextCheck();
    bool seenOnlyByAsking();
    std::optional<std::chrono::milliseconds> untilNextScheduledMinute() const;
    Status checkActiveConnections();
    void checkSchedules();
    void requestPowerOff(const ScheduleClock::Due& due);
    void tell(const PowerOffReport& report, const QDateTime& at);
    std::uint32_t listConnections();
    std::vector<ListedConnection> listed();
    std::vector<platform::RasHandle> listedHandles() const;
    HangUpReport hangUpAll(std::vector<platform::RasHandle>& pending);
    void deliver(HangUpReport report, std::vector<platform::RasHandle> pending);
    std::vector<std::string> unauthorizedNames(const std::vector<ListedConnection>& active,
                                               std::vector<EntryChange>& changed);
    void entriesMayHaveChanged();

    platform::HeldConnections connections_;
    platform::Power& power_;
    platform::FormsRuntime runtime_;
    platform::RecordBuffer<platform::RasConnA> records_;
    QTimer timer_;
    CheckMode mode_ = CheckMode::EverySecond;
    std::chrono::milliseconds checkInterval_{1000};
    ListKeeper keeper_;
    HangUpTracker hangUps_;
    ScheduleClock clock_;
    Status status_;
    QStringList activeNames_;
    bool checking_ = false;
    bool checkAgain_ = false;
};

}  // namespace guard
