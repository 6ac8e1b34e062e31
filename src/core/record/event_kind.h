// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <optional>

namespace record {

// Each kind of event the record keeps (see event_log.h for the fields of each), for the record
// that writes it and the history that reads it back; its key and its history name are one line
// of event_kind.cpp. A fact told in named texts is a line of fact_kind.cpp instead.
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
// The history's name of the event a key says, in the user's language, for a kind of this list or
// a told fact's (record/fact_kind.h); empty for one the history words from its fields, shows in
// the record's own word, or does not know.
QString eventHistoryName(const QString& key);

}  // namespace record
