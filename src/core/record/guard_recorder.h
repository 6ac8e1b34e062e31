// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

#include "guard/entry_change.h"
#include "guard/fact.h"
#include "guard/hang_up_report.h"
#include "guard/power_off_report.h"
#include "guard/status.h"
#include "record/episode.h"
#include "record/episodes.h"

namespace guard {
class Watch;
}

namespace record {

class EventLog;

// What a guard does, once, as the record keeps it and as people hear it: every hang-up that
// brings every connection down, each episode of failed hang-ups or of blindness when it starts,
// changes, is reminded and ends (see Episodes), each authorized entry rewritten, the scheduled
// power-off's outcome, and every fact told in named texts (the minute before the power-off). Each
// is written to the record, where there is one, and then told by its signal, for the desktop's
// notices or the bus.
//
// A guard on this machine is followed (follow()): its episodes are found here. A guard elsewhere,
// the machine's service, finds its own and tells them on the bus; its client passes them on as
// they come, through the heard*() calls, and keeps no record of its own.
class GuardRecorder final : public QObject {
    Q_OBJECT
  public:
    // `log` may be null: nothing is recorded, everything is told.
    GuardRecorder(EventLog* log, std::function<QDateTime()> now, QObject* parent = nullptr);

    void follow(guard::Watch& watch);

    // A status told by a guard elsewhere: a blind one starts the blindness episode, or changes
    // it when its reason differs; every other status leaves it as it is, as its end is told apart.
    void heardStatus(const guard::Status& status);
    // A hang-up told by a guard elsewhere: one that brought every connection down (no `episode`),
    // or the start or change of an episode of failed hang-ups.
    void heardHangUp(const guard::HangUpReport& report,
                     std::optional<record::Episode::Step> episode);
    // The end of an episode a guard elsewhere told.
    void heardHangUpFailureEnded();
    void heardBlindEnded();

    void recordEntryChange(const guard::EntryChange& change);
    void recordPowerOff(const guard::PowerOffReport& report);
    // A fact told in named texts: recorded as its kind says (none for a kind this version does
    // not know), and told.
    void recordTold(const guard::Fact& fact);

  Q_SIGNALS:
    void hungUp(const guard::HangUpReport& report);
    // `attempts` is what the episode counted; 0 where a guard elsewhere counted them.
    void hangUpFailure(const guard::HangUpReport& report, record::Episode::Step step, int attempts);
    void blind(std::uint32_t reason, record::Episode::Step step, int attempts);
    void entryChanged(const guard::EntryChange& change);
    void powerOff(const guard::PowerOffReport& report);
    void told(const guard::Fact& fact);

  private:
    void recordHangUp(const guard::HangUpReport& report);
    void recordHangUpFailure(const guard::HangUpReport& report, Episode::Step step, int attempts);
    void recordBlind(std::uint32_t reason, Episode::Step step, int attempts);

    EventLog* log_;
    Episodes episodes_;
    // What a guard elsewhere told last: its blindness, and its latest failed hang-up, which its
    // end is told with.
    guard::Status heardStatus_;
    guard::HangUpReport heardFailure_;
};

}  // namespace record
