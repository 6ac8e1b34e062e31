// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

#include "guard/authorized_list.h"
#include "guard/entry_change.h"
#include "guard/hang_up_report.h"
#include "guard/power_off_report.h"
#include "guard/status.h"
#include "guard/watch.h"
#include "record/episode.h"

// The guard's facts as the service's bus members carry them (see it.quorvel.Dialsentry1.xml),
// and back: the service writes through these functions and its clients read through them, so
// that a word the one side writes is always one the other reads. A value a client does not know
// (a later service's) reads as the least alarming one, as said at each function.
namespace bus {

// The State property and StateChanged's first argument: "none", "active", "interrupted",
// "not-interrupted" or "blind".
QString stateKey(guard::Status::Kind kind);
// None for a word that is none of those.
std::optional<guard::Status::Kind> stateKindOf(const QString& key);
// State, StateName and StateReason back as the status of the service's last check; an unknown
// state reads as no connection.
guard::Status statusOf(const QString& state, const QString& name, uint reason);

// The ListSource property: "administrator" or "snapshot"; an unknown word reads as a snapshot.
QString listSourceKey(guard::AuthorizedList::Kind kind);
guard::AuthorizedList::Kind listSourceOf(const QString& key);

// The CheckMode property: "events" or "every-second"; none for a word that is neither (a later
// service's, or none from an earlier one).
QString checkModeKey(guard::Watch::CheckMode mode);
std::optional<guard::Watch::CheckMode> checkModeOf(const QString& key);

// A hang-up as HungUp, LastHangUp and HangUpAll give it. `episode` is the step of the episode of
// failed hang-ups it starts or changes, none for a hang-up told as it came.
QVariantMap hangUpMap(const guard::HangUpReport& report,
                      std::optional<record::Episode::Step> episode = std::nullopt);
// Back in the guard's form; the bus does not say since when the service holds its identities,
// so `since` does. Lists of unequal length are read as far as each goes.
guard::HangUpReport hangUpReportOf(const QVariantMap& map, guard::EntryChange::Since since);
// The episode step a map tells (Started or Changed), none for a hang-up told as it came.
std::optional<record::Episode::Step> hangUpEpisodeOf(const QVariantMap& map);

// TroubleEnded's kind: the episode that ended.
enum class Trouble { HangUpFailure, Blind };
QString troubleKey(Trouble trouble);
// None for a kind of a later service.
std::optional<Trouble> troubleOf(const QString& key);

// PowerOff's arguments: "soon" (the minute before, with its time), or the outcome: "accepted",
// "refused" (with the reason in the record's words) or "missed".
struct PowerOffSignal {
    QString kind;
    QString time;
    QString detail;

    friend bool operator==(const PowerOffSignal&, const PowerOffSignal&) = default;
};
PowerOffSignal powerOffSignal(const guard::PowerOffReport& report);
PowerOffSignal powerOffSoonSignal(const QString& time);
// The outcome a signal tells, none for the minute before or an unknown kind. A refusal comes
// back with its reason in words (detail), not the power service's number.
std::optional<guard::PowerOffReport> powerOffReportOf(const PowerOffSignal& signal);

}  // namespace bus
