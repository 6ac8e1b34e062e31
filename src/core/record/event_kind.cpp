// SPDX-License-Identifier: MIT
#include "record/event_kind.h"

#include <QCoreApplication>
#include <algorithm>

#include "record/fact_kind.h"

namespace record {
namespace {

// Each kind's key, and its name in the history where it needs no more than its name (under the
// "history" context); none for those the history words from their fields or shows in the
// record's own word.
struct KindWords {
    EventKind kind;
    const char* key;
    const char* historyName;
};

constexpr KindWords kWords[] = {
    {EventKind::Start, "start", nullptr},
    {EventKind::SnapshotNotSaved, "snapshot-not-saved",
     QT_TRANSLATE_NOOP("history", "Elenco non salvato")},
    {EventKind::SettingsNotKept, "settings-not-kept",
     QT_TRANSLATE_NOOP("history", "Orari non conservati")},
    {EventKind::AuthorizedList, "list",
     QT_TRANSLATE_NOOP("history", "Elenco dell'amministratore letto")},
    {EventKind::HangUp, "hang-up", QT_TRANSLATE_NOOP("history", "Connessione interrotta")},
    {EventKind::ScheduledHangUp, "scheduled-hang-up",
     QT_TRANSLATE_NOOP("history", "Chiusura programmata")},
    {EventKind::RequestedHangUp, "requested-hang-up",
     QT_TRANSLATE_NOOP("history", "Interruzione richiesta")},
    {EventKind::HangUpFailed, "hang-up-failed",
     QT_TRANSLATE_NOOP("history", "Interruzione non riuscita")},
    {EventKind::HangUpStillFailing, "hang-up-still-failing",
     QT_TRANSLATE_NOOP("history", "Interruzione ancora non riuscita")},
    {EventKind::HangUpFailureOver, "hang-up-failure-over",
     QT_TRANSLATE_NOOP("history", "Fine dei tentativi non riusciti")},
    {EventKind::Blind, "blind", QT_TRANSLATE_NOOP("history", "Connessioni non verificabili")},
    {EventKind::StillBlind, "still-blind",
     QT_TRANSLATE_NOOP("history", "Connessioni ancora non verificabili")},
    {EventKind::BlindOver, "blind-over",
     QT_TRANSLATE_NOOP("history", "Connessioni di nuovo verificabili")},
    {EventKind::EntryChanged, "entry-changed", QT_TRANSLATE_NOOP("history", "Voce modificata")},
    {EventKind::Authorized, "authorized", nullptr},
    {EventKind::PowerOff, "power-off", nullptr},
    {EventKind::End, "end", nullptr},
    {EventKind::NotStarted, "not-started", QT_TRANSLATE_NOOP("history", "Avvio non eseguito")},
    {EventKind::Reload, "reload", nullptr},
    {EventKind::MethodCall, "method-call", nullptr},
};

const KindWords* wordsOf(EventKind kind) {
    const auto found = std::find_if(std::begin(kWords), std::end(kWords),
                                    [kind](const KindWords& words) { return words.kind == kind; });
    return found == std::end(kWords) ? nullptr : found;
}

}  // namespace

QString eventKey(EventKind kind) {
    const KindWords* words = wordsOf(kind);
    return words ? QLatin1String(words->key) : QString();
}

std::optional<EventKind> eventKindOf(const QString& key) {
    for (const KindWords& words : kWords) {
        if (key == QLatin1String(words.key)) return words.kind;
    }
    return std::nullopt;
}

QString eventHistoryName(const QString& key) {
    const std::optional<EventKind> kind = eventKindOf(key);
    const char* name = kind ? wordsOf(*kind)->historyName : nullptr;
    if (const FactKind* fact = kind ? nullptr : factKindOf(key)) name = fact->historyName;
    return name ? QCoreApplication::translate("history", name) : QString();
}

}  // namespace record
