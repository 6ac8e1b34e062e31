// SPDX-License-Identifier: MIT
#include "history/history_entry.h"

#include <QCoreApplication>

#include "record/event_kind.h"
#include "text/printable_text.h"

namespace history {
namespace {

constexpr char kServiceIdentifier[] = "dialsentryd";

// The record's sentence names every connection; a field holds one value.
constexpr qsizetype kLongestMessage = 4 * HistoryEntry::kLongestText;

QString shown(const QByteArray& value, qsizetype longest = HistoryEntry::kLongestText) {
    QString text = shell::printableText(QString::fromUtf8(value));
    if (text.size() > longest) {
        text.truncate(longest - 1);
        text += QChar(0x2026);  // …
    }
    return text;
}

QList<QByteArray> valuesOf(const HistoryEntry::Fields& fields, const char* name) {
    QList<QByteArray> values;
    for (const auto& [field, value] : fields) {
        if (field == name) values << value;
    }
    return values;
}

QString valueOf(const HistoryEntry::Fields& fields, const char* name) {
    const QList<QByteArray> values = valuesOf(fields, name);
    return values.isEmpty() ? QString() : shown(values.first());
}

// Each once, in a steady order: the journal keeps neither the order of a field's values nor a
// value twice in one entry.
QStringList distinctShown(const QList<QByteArray>& values) {
    QStringList texts;
    for (const QByteArray& value : values) texts << shown(value);
    texts.removeDuplicates();
    texts.sort();
    return texts;
}

QString endText(const HistoryEntry::Fields& fields) {
    const QString cause = valueOf(fields, "DIALSENTRY_CAUSE");
    if (cause == u"exit-button")
        return QCoreApplication::translate("history", "Termine (pulsante di uscita)");
    if (cause == u"window-closed")
        return QCoreApplication::translate("history", "Termine (finestra chiusa)");
    if (cause == u"signal") {
        return QCoreApplication::translate("history", "Termine (segnale %1)")
            .arg(valueOf(fields, "DIALSENTRY_SIGNAL"));
    }
    return QCoreApplication::translate("history", "Termine");
}

QString powerOffText(const HistoryEntry::Fields& fields) {
    const QString at = valueOf(fields, "DIALSENTRY_TIME");
    const QString result = valueOf(fields, "DIALSENTRY_RESULT");
    if (result == u"refused")
        return QCoreApplication::translate("history", "Spegnimento alle %1 rifiutato").arg(at);
    if (result == u"missed")
        return QCoreApplication::translate("history", "Spegnimento alle %1 non eseguito").arg(at);
    return QCoreApplication::translate("history", "Spegnimento alle %1").arg(at);
}

QString startText(const HistoryEntry::Fields& fields) {
    if (valueOf(fields, "DIALSENTRY_MODE") == u"view")
        return QCoreApplication::translate("history", "Avvio come finestra del servizio");
    const QString backend = valueOf(fields, "DIALSENTRY_BACKEND");
    return backend.isEmpty() ? QCoreApplication::translate("history", "Avvio")
                             : QCoreApplication::translate("history", "Avvio (%1)").arg(backend);
}

QString eventText(const HistoryEntry::Fields& fields) {
    const QString event = valueOf(fields, "DIALSENTRY_EVENT");
    const std::optional<record::EventKind> kind = record::eventKindOf(event);
    if (kind == record::EventKind::Start) return startText(fields);
    if (kind == record::EventKind::PowerOff) return powerOffText(fields);
    if (kind == record::EventKind::End) return endText(fields);
    if (const QString name = record::eventHistoryName(event); !name.isEmpty()) return name;
    // An event of a later version, one shown in its own word, or an entry without one.
    return event.isEmpty() ? QCoreApplication::translate("history", "Evento") : event;
}

// What a rewritten entry dialed and dials now, "*99# → 0900666666", where both were read.
QString dialChange(const HistoryEntry::Fields& fields) {
    const QString before = valueOf(fields, "DIALSENTRY_DIAL_BEFORE");
    const QString after = valueOf(fields, "DIALSENTRY_DIAL_AFTER");
    if (before.isEmpty() || after.isEmpty()) return {};
    return before + QStringLiteral(" → ") + after;
}

// The record keeps a reason in the program's own words; shown in the user's language where the
// program has them.
QString shownReason(const QString& reason) {
    return QCoreApplication::translate("guard", reason.toUtf8().constData());
}

}  // namespace

QString HistoryEntry::timeText() const {
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                          : QStringLiteral("-");
}

HistoryEntry HistoryEntry::fromFields(const Fields& fields, const QDateTime& time) {
    HistoryEntry entry;
    entry.time = time;
    entry.event = eventText(fields);
    if (valuesOf(fields, "SYSLOG_IDENTIFIER").contains(kServiceIdentifier)) {
        entry.event += QCoreApplication::translate("history", " (servizio)");
    }
    entry.names = distinctShown(valuesOf(fields, "DIALSENTRY_CONNECTION"));
    if (entry.names.isEmpty()) {
        entry.names = distinctShown(valuesOf(fields, "DIALSENTRY_HUNG_UP") +
                                    valuesOf(fields, "DIALSENTRY_NOT_HUNG_UP"));
    }
    if (entry.names.isEmpty()) entry.names = distinctShown(valuesOf(fields, "DIALSENTRY_CHANGED"));
    QStringList reasons = distinctShown(valuesOf(fields, "DIALSENTRY_REASON"));
    for (QString& reason : reasons) reason = shownReason(reason);
    entry.reason = reasons.join(QStringLiteral("; "));
    if (entry.reason.isEmpty()) entry.reason = dialChange(fields);
    const QList<QByteArray> message = valuesOf(fields, "MESSAGE");
    if (!message.isEmpty()) entry.message = shown(message.first(), kLongestMessage);
    return entry;
}

}  // namespace history
