// SPDX-License-Identifier: MIT
#include "history/history_entry.h"

#include "shell/printable_text.h"

namespace history {
namespace {

// Turns the fields of one journal entry into the texts of one history row.
// HistoryEntry::fromFields looks values up by field name, and whatever reaches the row from the
// journal first passes through shown, which makes it printable and limits its length. eventText
// picks the wording from DIALSENTRY_EVENT: start, power-off and end have helpers that read further
// fields, the rest come from a table. No state is kept between calls.
constexpr char kServiceIdentifier[] = "dialsentryd";

// The record's sentence names every connection; a field holds one value.
constexpr qsizetype kLongestMessage = 4 * HistoryEntry::kLongestText;

// The limit applies after the text is made printable, so it counts what is displayed. The ellipsis
// takes the last place: with a limit of 256, a text of 300 becomes 255 characters and the
// ellipsis, while one of exactly 256 stays whole.
QString shown(const QByteArray& value, qsizetype longest = HistoryEntry::kLongestText) {
    QString text = shell::printableText(QString::fromUtf8(value));
    if (text.size() > longest) {
        text.truncate(longest - 1);
        text += QChar(0x2026);  // …
    }
    return text;
}

// Values keep the order of the entry, repeats included; a field that is absent gives an empty
// list.
QList<QByteArray> valuesOf(const HistoryEntry::Fields& fields, const char* name) {
    QList<QByteArray> values;
    for (const auto& [field, value] : fields) {
        if (field == name) values << value;
    }
    return values;
}

// An absent field and an empty value both give an empty string, so callers treat them alike.
// Further values of the same field are ignored.
QString valueOf(const HistoryEntry::Fields& fields, const char* name) {
    const QList<QByteArray> values = valuesOf(fields, name);
    return values.isEmpty() ? QString() : shown(values.first());
}

// Each once, in a steady order: the journal keeps neither the order of a field's values nor a
// value twice in one entry.
QStringList distinctShown(const QList<QByteArray>& values) {
    QStringList texts;
    for (const QByteArray& value : values) texts << shown(value);
    // Duplicates are dropped after shortening, so two long values that differ only beyond the cut
    // become one.
    texts.removeDuplicates();
    texts.sort();
    return texts;
}

QString endText(const HistoryEntry::Fields& fields) {
    const QString cause = valueOf(fields, "DIALSENTRY_CAUSE");
    if (cause == u"exit-button") return QStringLiteral("Termine (pulsante di uscita)");
    if (cause == u"window-closed") return QStringLiteral("Termine (finestra chiusa)");
    if (cause == u"signal") {
        return QStringLiteral("Termine (segnale %1)").arg(valueOf(fields, "DIALSENTRY_SIGNAL"));
    }
    return QStringLiteral("Termine");
}

QString powerOffText(const HistoryEntry::Fields& fields) {
    const QString at = valueOf(fields, "DIALSENTRY_TIME");
    const QString result = valueOf(fields, "DIALSENTRY_RESULT");
    if (result == u"accepted") return QStringLiteral("Spegnimento alle %1").arg(at);
    if (result == u"refused") return QStringLiteral("Spegnimento alle %1 rifiutato").arg(at);
    return QStringLiteral("Spegnimento alle %1").arg(at);
}

QString eventText(const HistoryEntry::Fields& fields) {
    const QString event = valueOf(fields, "DIALSENTRY_EVENT");
    if (event == u"start") {
        const QString backend = valueOf(fields, "DIALSENTRY_BACKEND");
        return backend.isEmpty() ? QStringLiteral("Avvio")
                                 : QStringLiteral("Avvio (%1)").arg(backend);
    }
    if (event == u"hang-up") return QStringLiteral("Connessione interrotta");
    if (event == u"hang-up-failed") return QStringLiteral("Interruzione non riuscita");
    if (event == u"scheduled-hang-up") return QStringLiteral("Chiusura programmata");
    if (event == u"power-off") return powerOffText(fields);
    if (event == u"end") return endText(fields);
    // An event of a later version, or an entry without one: its own words.
    return event.isEmpty() ? QStringLiteral("Evento") : event;
}

}  // namespace

QString HistoryEntry::timeText() const {
    // No time zone is converted here: the text is local only if the caller passed a local time.
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                          : QStringLiteral("-");
}

HistoryEntry HistoryEntry::fromFields(const Fields& fields, const QDateTime& time) {
    HistoryEntry entry;
    entry.time = time;
    entry.event = eventText(fields);
    if (valuesOf(fields, "SYSLOG_IDENTIFIER").contains(kServiceIdentifier)) {
        entry.event += QStringLiteral(" (servizio)");
    }
    entry.names = distinctShown(valuesOf(fields, "DIALSENTRY_CONNECTION"));
    if (entry.names.isEmpty()) {
        entry.names = distinctShown(valuesOf(fields, "DIALSENTRY_HUNG_UP") +
                                    valuesOf(fields, "DIALSENTRY_NOT_HUNG_UP"));
    }
    entry.reason = distinctShown(valuesOf(fields, "DIALSENTRY_REASON")).join(QStringLiteral("; "));
    const QList<QByteArray> message = valuesOf(fields, "MESSAGE");
    if (!message.isEmpty()) entry.message = shown(message.first(), kLongestMessage);
    return entry;
}

}  // namespace history
