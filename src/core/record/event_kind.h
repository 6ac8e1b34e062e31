// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <optional>

namespace record {

// Each kind of event the record keeps (see event_log.h for the fields of each), for the record
// that writes it and the history that reads it back.
enum class EventKind {
    Start,
    SnapshotNotSaved,
    SettingsNotKept,
    AuthorizedList,
    HangUp,
    ScheduledHangUp,
    RequestedHangUp,
    HangUpFailed,
    HangUpStillFailing,
    HangUpFailureOver,
    Blind,
    StillBlind,
    BlindOver,
    EntryChanged,
    Authorized,
    PowerOff,
    End,
    NotStarted,
    Reload,
    MethodCall,
};
// The last kind of the list, which a new kind goes before, so that reading a key back meets
// every kind.
inline constexpr EventKind kLastEventKind = EventKind::MethodCall;

// The kind as the record's DIALSENTRY_EVENT field says it: "start", "hang-up", "blind-over", ...
QString eventKey(EventKind kind);
// None for a key no kind has (an event of another version, or none at all).
std::optional<EventKind> eventKindOf(const QString& key);

}  // namespace record
