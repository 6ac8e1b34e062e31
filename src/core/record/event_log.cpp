// SPDX-License-Identifier: MIT
#include "record/event_log.h"

#include <algorithm>
#include <utility>

#include "guard/name_text.h"
#include "guard/status.h"
#include "record/event_kind.h"

namespace record {
namespace {

using Fields = QList<std::pair<QByteArray, QString>>;

std::pair<QByteArray, QString> eventField(EventKind kind) {
    return {"DIALSENTRY_EVENT", eventKey(kind)};
}

QString quoted(const QString& name) {
    return QStringLiteral("«%1»").arg(name);
}

QString quotedList(const QStringList& names) {
    QStringList parts;
    for (const QString& name : names) parts << quoted(name);
    return parts.join(QStringLiteral(", "));
}

QString failureList(const std::vector<guard::HangUpFailure>& failures) {
    QStringList parts;
    for (const guard::HangUpFailure& failure : failures) {
        parts << QStringLiteral("%1 (%2)").arg(quoted(guard::nameText(failure.name)),
                                               guard::resultText(failure.result));
    }
    return parts.join(QStringLiteral(", "));
}

QString authorizedCount(int entryCount) {
    if (entryCount == 0) return QStringLiteral("nessuna connessione autorizzata");
    if (entryCount == 1) return QStringLiteral("1 connessione autorizzata");
    return QStringLiteral("%1 connessioni autorizzate").arg(entryCount);
}

// "«Casa» modificata dopo l'avvio: numero *99# → 0900666666"; without the numbers when either
// cannot be read or they are the same.
QString changeSentence(const guard::EntryChange& change) {
    QString text = quoted(guard::nameText(change.name));
    switch (change.since) {
        case guard::EntryChange::Since::Start:
            text += QStringLiteral(" modificata dopo l'avvio");
            break;
        case guard::EntryChange::Since::ListRead:
            text += QStringLiteral(" modificata dopo la lettura dell'elenco");
            break;
        case guard::EntryChange::Since::KeptSnapshot:
            text += QStringLiteral(" modificata dopo l'istantanea");
            break;
    }
    if (!change.dialsDiffer()) return text;
    return text + (change.dialsAreNumbers() ? QStringLiteral(": numero ") : QStringLiteral(": ")) +
           QString::fromStdString(change.dialBefore) + QStringLiteral(" → ") +
           QString::fromStdString(change.dialAfter);
}

// How long a rewritten entry stays refused.
QString refusedUntil(guard::EntryChange::Since since) {
    switch (since) {
        case guard::EntryChange::Since::Start:
            return QStringLiteral(". Sarà rifiutata fino al prossimo avvio.");
        case guard::EntryChange::Since::ListRead:
            return QStringLiteral(
                ". Sarà rifiutata finché l'amministratore non ricarica l'elenco.");
        case guard::EntryChange::Since::KeptSnapshot:
            break;
    }
    return QStringLiteral(". Sarà rifiutata finché l'amministratore non riprende l'istantanea.");
}

void addChange(Fields& fields, const guard::EntryChange& change) {
    fields.append({"DIALSENTRY_CHANGED", guard::nameText(change.name)});
    if (change.dialBefore.empty() || change.dialAfter.empty()) return;
    fields.append({"DIALSENTRY_DIAL_BEFORE", QString::fromStdString(change.dialBefore)});
    fields.append({"DIALSENTRY_DIAL_AFTER", QString::fromStdString(change.dialAfter)});
}

// The refused names whose entry was not rewritten: those are told by their change.
QStringList unchangedRefused(const guard::HangUpReport& report) {
    QStringList names;
    for (const std::string& name : report.unauthorized) {
        if (std::none_of(report.changed.begin(), report.changed.end(),
                         [&name](const guard::EntryChange& change) { return change.name == name; }))
            names << guard::nameText(name);
    }
    return names;
}

// "«A» non autorizzata. " or "«A», «B» non autorizzate. ", and "«C» modificata dopo l'avvio:
// ... . " for each entry refused for its change, so that the entry starts with them; with an
// unusable list, why nothing was authorized.
QString refusal(const guard::HangUpReport& report) {
    if (report.cause != guard::HangUpCause::Unauthorized) return {};
    const QStringList names = unchangedRefused(report);
    QString text;
    if (!names.isEmpty()) {
        text = quotedList(names) + (names.size() == 1 ? QStringLiteral(" non autorizzata. ")
                                                      : QStringLiteral(" non autorizzate. "));
    }
    for (const guard::EntryChange& change : report.changed)
        text += changeSentence(change) + QStringLiteral(". ");
    if (report.listProblem != guard::ListProblem::None) {
        text += QStringLiteral("Elenco delle connessioni autorizzate non utilizzabile: %1. ")
                    .arg(guard::listProblemText(report.listProblem));
    }
    return text;
}

// "Connessioni attive: «A», «B». Interrotte: «A». Non interrotte: «B» (motivo).", each sentence
// only when it has names.
QString outcome(const guard::HangUpReport& report) {
    QStringList sentences;
    if (!report.found.empty())
        sentences << QStringLiteral("Connessioni attive: ") +
                         quotedList(guard::nameTexts(report.found));
    if (!report.dialed.empty()) {
        QStringList dials;
        for (const auto& [name, dial] : report.dialed)
            dials << QStringLiteral("«%1» %2").arg(guard::nameText(name), guard::nameText(dial));
        sentences << QStringLiteral("Tramite ModemManager: ") + dials.join(QStringLiteral(", "));
    }
    if (!report.hungUp.empty())
        sentences << QStringLiteral("Interrotte: ") + quotedList(guard::nameTexts(report.hungUp));
    if (!report.failed.empty())
        sentences << QStringLiteral("Non interrotte: ") + failureList(report.failed);
    if (!report.pending.empty()) {
        sentences << QStringLiteral("Interruzione in corso al termine: ") +
                         quotedList(guard::nameTexts(report.pending));
    }
    if (sentences.isEmpty()) return QStringLiteral("Nessuna connessione attiva.");
    return sentences.join(QStringLiteral(". ")) + u'.';
}

void addFailures(Fields& fields, const std::vector<guard::HangUpFailure>& failures) {
    for (const guard::HangUpFailure& failure : failures) {
        fields.append({"DIALSENTRY_NOT_HUNG_UP", guard::nameText(failure.name)});
        fields.append({"DIALSENTRY_REASON", guard::resultText(failure.result)});
    }
}

Fields hangUpFields(EventKind kind, const guard::HangUpReport& report) {
    Fields fields{eventField(kind)};
    for (const QString& name : guard::nameTexts(report.unauthorized))
        fields.append({"DIALSENTRY_UNAUTHORIZED", name});
    for (const guard::EntryChange& change : report.changed) addChange(fields, change);
    for (const QString& name : guard::nameTexts(report.found))
        fields.append({"DIALSENTRY_CONNECTION", name});
    for (const auto& [name, dial] : report.dialed)
        fields.append({"DIALSENTRY_DIALED",
                       guard::nameText(name) + QStringLiteral(": ") + guard::nameText(dial)});
    for (const QString& name : guard::nameTexts(report.hungUp))
        fields.append({"DIALSENTRY_HUNG_UP", name});
    for (const QString& name : guard::nameTexts(report.pending))
        fields.append({"DIALSENTRY_PENDING", name});
    addFailures(fields, report.failed);
    if (report.listProblem != guard::ListProblem::None)
        fields.append({"DIALSENTRY_LIST", guard::listProblemKey(report.listProblem)});
    if (report.late) fields.append({"DIALSENTRY_LATE", QStringLiteral("yes")});
    return fields;
}

// How the entry of a hang-up begins: with the refused names, or with what asked for it.
QString opening(const guard::HangUpReport& report) {
    switch (report.cause) {
        case guard::HangUpCause::Unauthorized:
            return refusal(report);
        case guard::HangUpCause::Scheduled:
            return report.late ? QStringLiteral(
                                     "Chiusura programmata delle connessioni, eseguita "
                                     "in ritardo: l'orario è passato senza controllo. ")
                               : QStringLiteral("Chiusura programmata delle connessioni. ");
        case guard::HangUpCause::Requested:
            return QStringLiteral("Interruzione di tutte le connessioni richiesta. ");
    }
    return {};
}

}  // namespace

EventLog::EventLog(Writer write) : write_(std::move(write)) {}

void EventLog::started(const QString& backend, const QString& file, int entryCount,
                       const QString& checkMode) {
    LogRecord record{
        .priority = LogRecord::kInformation,
        .message = QStringLiteral("Dialsentry avviato: Accesso Remoto con %1, %2 in %3")
                       .arg(backend, authorizedCount(entryCount), file),
        .fields = {eventField(EventKind::Start),
                   {"DIALSENTRY_MODE", QStringLiteral("standalone")},
                   {"DIALSENTRY_BACKEND", backend},
                   {"DIALSENTRY_FILE", file},
                   {"DIALSENTRY_ENTRIES", QString::number(entryCount)}},
    };
    if (!checkMode.isEmpty()) {
        record.message += checkMode == QLatin1String("events")
                              ? QStringLiteral("; controlla a ogni cambiamento segnalato")
                              : QStringLiteral("; controlla ogni secondo");
        record.fields.push_back({"DIALSENTRY_CHECK_MODE", checkMode});
    }
    write_(std::move(record));
}

void EventLog::viewStarted() {
    write_({
        .priority = LogRecord::kInformation,
        .message = QStringLiteral("Dialsentry avviato come finestra del servizio dialsentryd, "
                                  "che sorveglia le connessioni di tutto il computer"),
        .fields = {eventField(EventKind::Start), {"DIALSENTRY_MODE", QStringLiteral("view")}},
    });
}

void EventLog::snapshotNotSaved(const QString& message) {
    write_({
        .priority = LogRecord::kError,
        .message = message,
        .fields = {eventField(EventKind::SnapshotNotSaved)},
    });
}

void EventLog::settingsNotKept(const QString& message) {
    write_({
        .priority = LogRecord::kError,
        .message = message,
        .fields = {eventField(EventKind::SettingsNotKept)},
    });
}

void EventLog::authorized(const QString& name, const QString& file, std::optional<uint> callerUid) {
    LogRecord record{
        .priority = LogRecord::kNotice,
        .message = callerUid ? QStringLiteral("«%1» autorizzata in %2 dall'utente %3")
                                   .arg(name, file)
                                   .arg(*callerUid)
                             : QStringLiteral("«%1» autorizzata in %2").arg(name, file),
        .fields = {eventField(EventKind::Authorized),
                   {"DIALSENTRY_CONNECTION", name},
                   {"DIALSENTRY_FILE", file}},
    };
    if (callerUid) record.fields.push_back({"DIALSENTRY_CALLER_UID", QString::number(*callerUid)});
    write_(record);
}

void EventLog::authorizedList(const QString& file, const QStringList& names,
                              guard::ListProblem problem) {
    const bool usable = problem == guard::ListProblem::None;
    write_({
        .priority = usable ? LogRecord::kInformation : LogRecord::kError,
        .message = usable ? QStringLiteral("Elenco dell'amministratore %1: %2")
                                .arg(file, authorizedCount(static_cast<int>(names.size())))
                          : QStringLiteral("Elenco dell'amministratore %1 non utilizzabile: %2. "
                                           "Ogni connessione attiva sarà interrotta.")
                                .arg(file, guard::listProblemText(problem)),
        .fields = {eventField(EventKind::AuthorizedList),
                   {"DIALSENTRY_FILE", file},
                   {"DIALSENTRY_ENTRIES", QString::number(names.size())},
                   {"DIALSENTRY_LIST", guard::listProblemKey(problem)}},
    });
}

void EventLog::entryChanged(const guard::EntryChange& change) {
    Fields fields{eventField(EventKind::EntryChanged)};
    addChange(fields, change);
    write_({
        .priority = LogRecord::kWarning,
        .message = changeSentence(change) + refusedUntil(change.since),
        .fields = fields,
    });
}

void EventLog::hungUp(const guard::HangUpReport& report) {
    switch (report.cause) {
        case guard::HangUpCause::Unauthorized:
            write_({
                .priority = LogRecord::kWarning,
                .message =
                    opening(report) + QStringLiteral("CONNESSIONE INTERROTTA! ") + outcome(report),
                .fields = hangUpFields(EventKind::HangUp, report),
            });
            return;
        case guard::HangUpCause::Scheduled:
            write_({
                .priority = report.late ? LogRecord::kWarning : LogRecord::kNotice,
                .message = opening(report) + outcome(report),
                .fields = hangUpFields(EventKind::ScheduledHangUp, report),
            });
            return;
        case guard::HangUpCause::Requested:
            write_({
                .priority = LogRecord::kNotice,
                .message = opening(report) + outcome(report),
                .fields = hangUpFields(EventKind::RequestedHangUp, report),
            });
            return;
    }
}

void EventLog::hangUpFailure(const guard::HangUpReport& report, Episode::Step step, int attempts) {
    switch (step) {
        case Episode::Step::Quiet:
            return;
        case Episode::Step::Started:
            failureStarted(report);
            return;
        case Episode::Step::Changed:
            failureOver(attempts, true);
            failureStarted(report);
            return;
        case Episode::Step::Reminder: {
            Fields fields{eventField(EventKind::HangUpStillFailing),
                          {"DIALSENTRY_ATTEMPTS", QString::number(attempts)}};
            addFailures(fields, report.failed);
            write_({
                .priority = LogRecord::kError,
                .message = QStringLiteral("Interruzione ancora non riuscita dopo %1 tentativi: %2.")
                               .arg(attempts)
                               .arg(failureList(report.failed)),
                .fields = fields,
            });
            return;
        }
        case Episode::Step::Ended:
            failureOver(attempts, false);
            return;
    }
}

void EventLog::failureStarted(const guard::HangUpReport& report) {
    Fields fields = hangUpFields(EventKind::HangUpFailed, report);
    fields.append({"DIALSENTRY_CAUSE", guard::hangUpCauseKey(report.cause)});
    write_({
        .priority = LogRecord::kError,
        .message =
            opening(report) + QStringLiteral("CONNESSIONE NON INTERROTTA! ") + outcome(report),
        .fields = fields,
    });
}

void EventLog::failureOver(int attempts, bool changed) {
    write_({
        .priority = LogRecord::kNotice,
        .message = (changed ? QStringLiteral("Interruzione non riuscita per %1 tentativi; ora "
                                             "fallisce in altro modo.")
                            : QStringLiteral("Interruzione non riuscita per %1 tentativi; ora "
                                             "non resta nessuna connessione da interrompere."))
                       .arg(attempts),
        .fields = {eventField(EventKind::HangUpFailureOver),
                   {"DIALSENTRY_ATTEMPTS", QString::number(attempts)},
                   {"DIALSENTRY_OUTCOME",
                    changed ? QStringLiteral("changed") : QStringLiteral("gone")}},
    });
}

void EventLog::blind(std::uint32_t reason, Episode::Step step, int attempts) {
    const QString why = guard::resultText(reason);
    const auto started = [&] {
        write_({
            .priority = LogRecord::kError,
            .message = QStringLiteral("CONNESSIONI NON VERIFICABILI! %1.").arg(why),
            .fields = {eventField(EventKind::Blind), {"DIALSENTRY_REASON", why}},
        });
    };
    const auto over = [&] {
        write_({
            .priority = LogRecord::kNotice,
            .message = QStringLiteral("Connessioni di nuovo verificabili dopo %1 controlli.")
                           .arg(attempts),
            .fields = {eventField(EventKind::BlindOver),
                       {"DIALSENTRY_ATTEMPTS", QString::number(attempts)}},
        });
    };
    switch (step) {
        case Episode::Step::Quiet:
            return;
        case Episode::Step::Started:
            started();
            return;
        case Episode::Step::Changed:
            over();
            started();
            return;
        case Episode::Step::Reminder:
            write_({
                .priority = LogRecord::kError,
                .message = QStringLiteral("Connessioni ancora non verificabili dopo %1 controlli: "
                                          "%2.")
                               .arg(attempts)
                               .arg(why),
                .fields = {eventField(EventKind::StillBlind),
                           {"DIALSENTRY_REASON", why},
                           {"DIALSENTRY_ATTEMPTS", QString::number(attempts)}},
            });
            return;
        case Episode::Step::Ended:
            over();
            return;
    }
}

void EventLog::powerOff(const guard::PowerOffReport& report) {
    Fields fields{eventField(EventKind::PowerOff), {"DIALSENTRY_TIME", report.time}};
    if (report.missed) {
        fields.append({"DIALSENTRY_RESULT", QStringLiteral("missed")});
        write_({
            .priority = LogRecord::kWarning,
            .message = QStringLiteral("Spegnimento computer alle %1 non eseguito: l'orario è "
                                      "passato senza controllo (computer sospeso o orologio "
                                      "spostato).")
                           .arg(report.time),
            .fields = fields,
        });
        return;
    }
    if (report.accepted) {
        fields.append({"DIALSENTRY_RESULT", QStringLiteral("accepted")});
        write_({
            .priority = LogRecord::kNotice,
            .message =
                QStringLiteral("Spegnimento computer alle %1: richiesta accolta").arg(report.time),
            .fields = fields,
        });
        return;
    }
    const QString reason = guard::powerOffReason(report.error);
    fields.append({"DIALSENTRY_RESULT", QStringLiteral("refused")});
    fields.append({"DIALSENTRY_REASON", reason});
    if (!report.detail.isEmpty()) fields.append({"DIALSENTRY_DETAIL", report.detail});
    write_({
        .priority = LogRecord::kError,
        .message = QStringLiteral("Spegnimento computer alle %1: richiesta rifiutata (%2)")
                       .arg(report.time, report.detail.isEmpty()
                                             ? reason
                                             : reason + QStringLiteral(": ") + report.detail),
        .fields = fields,
    });
}

void EventLog::ended(EndCause cause, const QString& signalName) {
    QString how;
    Fields fields{eventField(EventKind::End)};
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
    Fields fields{eventField(EventKind::NotStarted)};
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
    if (!reason.isEmpty()) fields.append({"DIALSENTRY_REASON", reason});
    record.fields = fields;
    write_(record);
}

void EventLog::reloaded(bool bySignal, const QString& file, int entryCount) {
    write_({
        .priority = LogRecord::kInformation,
        .message = QStringLiteral("Impostazioni rilette (%1): %2 in %3")
                       .arg(bySignal ? QStringLiteral("segnale SIGHUP")
                                     : QStringLiteral("richiesta sul bus"),
                            authorizedCount(entryCount), file),
        .fields = {eventField(EventKind::Reload),
                   {"DIALSENTRY_CAUSE",
                    bySignal ? QStringLiteral("signal") : QStringLiteral("request")},
                   {"DIALSENTRY_FILE", file},
                   {"DIALSENTRY_ENTRIES", QString::number(entryCount)}},
    });
}

void EventLog::methodCalled(const MethodCall& call) {
    const QString caller =
        QStringLiteral("utente %1")
            .arg(call.uid ? QString::number(*call.uid) : QStringLiteral("sconosciuto")) +
        (call.unit.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(call.unit));
    Fields fields{eventField(EventKind::MethodCall), {"DIALSENTRY_METHOD", call.method}};
    if (call.uid) fields.append({"DIALSENTRY_CALLER_UID", QString::number(*call.uid)});
    if (call.pid) fields.append({"DIALSENTRY_CALLER_PID", QString::number(*call.pid)});
    if (!call.unit.isEmpty()) fields.append({"DIALSENTRY_CALLER_UNIT", call.unit});
    fields.append({"DIALSENTRY_AUTHORIZATION",
                   call.granted ? QStringLiteral("granted") : QStringLiteral("refused")});
    fields.append({"DIALSENTRY_CHANGE", call.change});
    if (!call.granted) fields.append({"DIALSENTRY_REASON", call.reason});
    write_({
        .priority = call.granted ? LogRecord::kNotice : LogRecord::kWarning,
        .message =
            call.granted
                ? QStringLiteral("%1 concesso a %2: %3").arg(call.method, caller, call.change)
                : QStringLiteral("%1 rifiutato a %2 (%3): %4")
                      .arg(call.method, caller, call.reason, call.change),
        .fields = fields,
    });
}

void EventLog::told(const FactKind& kind, const guard::Fact& fact) {
    Fields fields{{"DIALSENTRY_EVENT", QLatin1String(kind.key)}};
    for (const char* field : kind.fields) {
        if (field) fields.append({factFieldName(field), fact.field(QLatin1String(field))});
    }
    write_({
        .priority = kind.priority,
        .message = factText(kind, fact, QString::fromUtf8(kind.record)),
        .fields = fields,
    });
}

}  // namespace record
