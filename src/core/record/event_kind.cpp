// SPDX-License-Identifier: MIT
#include "record/event_kind.h"

namespace record {

QString eventKey(EventKind kind) {
    switch (kind) {
        case EventKind::Start:
            return QStringLiteral("start");
        case EventKind::SnapshotNotSaved:
            return QStringLiteral("snapshot-not-saved");
        case EventKind::SettingsNotKept:
            return QStringLiteral("settings-not-kept");
        case EventKind::AuthorizedList:
            return QStringLiteral("list");
        case EventKind::HangUp:
            return QStringLiteral("hang-up");
        case EventKind::ScheduledHangUp:
            return QStringLiteral("scheduled-hang-up");
        case EventKind::RequestedHangUp:
            return QStringLiteral("requested-hang-up");
        case EventKind::HangUpFailed:
            return QStringLiteral("hang-up-failed");
        case EventKind::HangUpStillFailing:
            return QStringLiteral("hang-up-still-failing");
        case EventKind::HangUpFailureOver:
            return QStringLiteral("hang-up-failure-over");
        case EventKind::Blind:
            return QStringLiteral("blind");
        case EventKind::StillBlind:
            return QStringLiteral("still-blind");
        case EventKind::BlindOver:
            return QStringLiteral("blind-over");
        case EventKind::EntryChanged:
            return QStringLiteral("entry-changed");
        case EventKind::Authorized:
            return QStringLiteral("authorized");
        case EventKind::PowerOff:
            return QStringLiteral("power-off");
        case EventKind::End:
            return QStringLiteral("end");
        case EventKind::NotStarted:
            return QStringLiteral("not-started");
        case EventKind::Reload:
            return QStringLiteral("reload");
        case EventKind::MethodCall:
            return QStringLiteral("method-call");
    }
    return {};
}

std::optional<EventKind> eventKindOf(const QString& key) {
    for (int kind = 0; kind <= int(kLastEventKind); ++kind) {
        if (eventKey(EventKind(kind)) == key) return EventKind(kind);
    }
    return std::nullopt;
}

}  // namespace record
