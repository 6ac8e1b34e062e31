// SPDX-License-Identifier: MIT
#include "record/event_log.h"

#include <utility>

namespace record {
namespace {

using Fields = QList<std::pair<QByteArray, QString>>;

QString quoted(const QString& name) {
    return QStringLiteral("«%1»").arg(name);
}

QString quotedList(const QStringList& names) {
    QStringList parts;
    for (const QString& name : names) parts << quoted(name);
    return parts.join(QStringLiteral(", "));
}

QString failureList(const QList<HangUpFailure>& failures) {
    QStringList parts;
    for (const HangUpFailure& failure : failures) {
        parts << (failure.reason.isEmpty()
                      ? quoted(failure.name)
                      : QStringLiteral("%1 (%2)").arg(quoted(failure.name), failure.reason));
    }
    return parts.join(QStringLiteral(", "));
}

// Zero and one have wording of their own; from two on the number goes into the plural form, so 3
// gives "3 connessioni autorizzate".
QString authorizedCount(int entryCount) {
    if (entryCount == 0) return QStringLiteral("nessuna connessione autorizzata");
    if (entryCount == 1) return QStringLiteral("1 connessione autorizzata");
    return QStringLiteral("%1 connessioni autorizzate").arg(entryCount);
}

// "Connessioni attive: «A», «B». Interrotte: «A». Non interrotte: «B» (motivo).", each sentence
// only when it has names.
QString hangUpOutcome(const QStringList& found, const QStringList& hungUp,
                      const QList<HangUpFailure>& failures) {
    if (found.isEmpty() && hungUp.isEmpty() && failures.isEmpty()) {
        return QStringLiteral("Nessuna connessione attiva.");
    }
    QStringList sentences;
    if (!found.isEmpty()) sentences << QStringLiteral("Connessioni attive: ") + quotedList(found);
    if (!hungUp.isEmpty()) sentences << QStringLiteral("Interrotte: ") + quotedList(hungUp);
    if (!failures.isEmpty())
        sentences << QStringLiteral("Non interrotte: ") + failureList(failures);
    return sentences.join(QStringLiteral(". ")) + u'.';
}

Fields hangUpFields(const char* event, const QStringList& found, const QStringList& hungUp,
                    const QList<HangUpFailure>& failures) {
    Fields fields{{"DIALSENTRY_EVENT", QString::fromLatin1(event)}};
    for (const QString& name : found) fields.append({"DIALSENTRY_CONNECTION", name});
    for (const QString& name : hungUp) fields.append({"DIALSENTRY_HUNG_UP", name});
    for (const HangUpFailure& failure : failures) {
        fields.append({"DIALSENTRY_NOT_HUNG_UP", failure.name});
        fields.append({"DIALSENTRY_REASON", failure.reason});
    }
    return fields;
}

}  // namespace

// The event methods build records from a message and keyed fields, then hand them to this
// function. Nothing here opens or stores anything itself, so where the entries go is up to whoever
// passes the writer in.
EventLog::EventLog(Writer write) : write_(std::move(write)) {}

void EventLog::started(const QString& backend, const QString& file, int entryCount) {
    write_({
        .priority = LogRecord::kInformation,
        .message = QStringLiteral("Dialsentry avviato: Accesso Remoto con %1, %2 in %3")
                       .arg(backend, authorizedCount(entryCount), file),
        .fields = {{"DIALSENTRY_EVENT", QStringLiteral("start")},
                   {"DIALSENTRY_BACKEND", backend},
                   {"DIALSENTRY_FILE", file},
                   {"DIALSENTRY_ENTRIES", QString::number(entryCount)}},
    });
}

void EventLog::hungUp(const QStringList& found, const QStringList& hungUp) {
    write_({
        .priority = LogRecord::kWarning,
        .message = QStringLiteral("CONNESSIONE INTERROTTA! ") + hangUpOutcome(found, hungUp, {}),
        .fields = hangUpFields("hang-up", found, hungUp, {}),
    });
}

void EventLog::hangUpFailed(const QStringList& found, const QList<HangUpFailure>& failures) {
    write_({
        .priority = LogRecord::kError,
        .message =
            QStringLiteral("CONNESSIONE NON INTERROTTA! ") + hangUpOutcome(found, {}, failures),
        .fields = hangUpFields("hang-up-failed", found, {}, failures),
    });
}

void EventLog::scheduledHangUp(const QStringList& found, const QStringList& hungUp,
                               const QList<HangUpFailure>& failures) {
    write_({
        .priority = failures.isEmpty() ? LogRecord::kNotice : LogRecord::kError,
        .message = QStringLiteral("Chiusura programmata delle connessioni. ") +
                   hangUpOutcome(found, hungUp, failures),
        .fields = hangUpFields("scheduled-hang-up", found, hungUp, failures),
    });
}

void EventLog::powerOffRequested(const QTime& time, bool accepted, const QString& reason) {
    const QString at = time.toString(QStringLiteral("HH:mm"));
    QString outcome =
        accepted ? QStringLiteral("richiesta accolta") : QStringLiteral("richiesta rifiutata");
    if (!accepted && !reason.isEmpty()) outcome += QStringLiteral(" (%1)").arg(reason);
    Fields fields{
        {"DIALSENTRY_EVENT", QStringLiteral("power-off")},
        {"DIALSENTRY_TIME", at},
        {"DIALSENTRY_RESULT", accepted ? QStringLiteral("accepted") : QStringLiteral("refused")}};
    if (!accepted) fields.append({"DIALSENTRY_REASON", reason});
    write_({
        .priority = accepted ? LogRecord::kNotice : LogRecord::kError,
        .message = QStringLiteral("Spegnimento computer alle %1: %2").arg(at, outcome),
        .fields = fields,
    });
}

void EventLog::ended(EndCause cause, const QString& signalName) {
    QString how;
    Fields fields{{"DIALSENTRY_EVENT", QStringLiteral("end")}};
    // Each case sets the wording and its fields together, and the record is written once after the
    // switch. signalName matters only for Signal; the other causes ignore it.
    switch (cause) {
        case EndCause::ExitButton:
            how = QStringLiteral("pulsante di uscita");
            fields.append({"DIALSENTRY_CAUSE", QStringLiteral("exit-button")});
            break;
        case EndCause::WindowClosed:
            how = QStringLiteral("finestra chiusa");
            fields.append({"DIALSENTRY_CAUSE", QStringLiteral("window-closed")});
            break;
        case EndCause::Signal:
            how = QStringLiteral("segnale %1").arg(signalName);
            fields.append({"DIALSENTRY_CAUSE", QStringLiteral("signal")});
            fields.append({"DIALSENTRY_SIGNAL", signalName});
            break;
    }
    write_({
        .priority = LogRecord::kInformation,
        .message = QStringLiteral("Dialsentry terminato: ") + how,
        .fields = fields,
    });
}

void EventLog::notStarted(NotStartedCause cause, const QString& reason) {
    Fields fields{{"DIALSENTRY_EVENT", QStringLiteral("not-started")}};
    LogRecord record;
    switch (cause) {
        case NotStartedCause::AlreadyRunning:
            record.priority = LogRecord::kNotice;
            record.message =
                QStringLiteral("Avvio nascosto non eseguito: Dialsentry è già in esecuzione");
            fields.append({"DIALSENTRY_CAUSE", QStringLiteral("already-running")});
            break;
        case NotStartedCause::NotResponding:
            record.priority = LogRecord::kError;
            record.message = QStringLiteral(
                                 "Avvio non eseguito: Dialsentry è già "
                                 "in esecuzione ma non risponde (%1)")
                                 .arg(reason);
            fields.append({"DIALSENTRY_CAUSE", QStringLiteral("not-responding")});
            break;
    }
    // A reason is recorded for either cause when there is one, though only the NotResponding text
    // shows it.
    if (!reason.isEmpty()) fields.append({"DIALSENTRY_REASON", reason});
    // Copies the list, so a field appended after this line would not reach the record.
    record.fields = fields;
    write_(record);
}

}  // namespace record
