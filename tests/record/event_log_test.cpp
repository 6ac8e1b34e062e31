// SPDX-License-Identifier: MIT
// The record of events as it reaches the journal and, without one, stderr. The program runs in a
// mount namespace of its own with an empty /run (see main below), so the journal here is always a
// stand-in, and the machine's journal never sees a test entry.

#include "record/event_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryFile>
#include <cstdio>
#include <functional>
#include <string>

#include "support/journal_stand_in.h"

namespace {

using record::EndCause;
using record::EventLog;
using Names = std::vector<std::string>;
using Step = record::Episode::Step;
using record::NotStartedCause;
using testsupport::JournalStandIn;
using Fields = QList<std::pair<QByteArray, QByteArray>>;

// Hands EventLog prepared events and compares what comes out, word for word, with what is
// expected. eventCases holds the events once, and two parameterized tests go through them, one
// with a JournalStandIn listening and one without, so both ways out are held to the same message
// and priority. The tests after them cover a journal that died, one that comes and goes, and names
// with line breaks. CapturedStderr takes over the whole process's stderr, so it has to exist
// before the event is recorded, and main has to isolate the program before the first test.
struct EventCase {
    std::string name;
    // Makes the one call under test. It is a function, not a finished result, so that both tests
    // can replay it on an EventLog of their own.
    std::function<void(EventLog&)> record;
    // The syslog level, where a lower number is more serious: here 3 goes with failures and 6 with
    // ordinary starts and ends. It is expected as PRIORITY in the journal and as the "<6>" before
    // the line on stderr.
    int priority;
    QString message;
    // A name may occur more than once, one time for each value, so this is a list of pairs and not
    // a map.
    Fields fields;  // the DIALSENTRY_* fields, in order
};

// The failure shared by the hang-up cases below; its code is what they expect to read as "accesso
// negato".
const std::vector<guard::HangUpFailure> kRefused{{"Ufficio", platform::kRasAccessDenied}};

// A report whose other members keep their defaults. With the default cause, a failed hang-up is
// expected to carry DIALSENTRY_CAUSE "unauthorized".
guard::HangUpReport report(Names unauthorized, Names found, Names hungUp,
                           std::vector<guard::HangUpFailure> failed = {}) {
    guard::HangUpReport made;
    made.unauthorized = std::move(unauthorized);
    made.found = std::move(found);
    made.hungUp = std::move(hungUp);
    made.failed = std::move(failed);
    return made;
}

// A closing at a set time: nobody is unauthorized, so that list stays empty and the message opens
// with the schedule instead of a name.
guard::HangUpReport scheduled(Names found, Names hungUp, bool late) {
    guard::HangUpReport made = report({}, std::move(found), std::move(hungUp));
    made.cause = guard::HangUpCause::Scheduled;
    made.late = late;
    return made;
}

// A missed power-off and a refused one both have `accepted` false; `missed` is what tells them
// apart. The missed case also passes error 0 and no detail, and its entry has no reason.
guard::PowerOffReport powerOff(bool accepted, std::uint32_t error, const QString& detail,
                               bool missed) {
    return {.time = QStringLiteral("07:05"),
            .accepted = accepted,
            .error = error,
            .detail = detail,
            .missed = missed};
}

std::vector<EventCase> eventCases() {
    return {
        {"Start",
         [](EventLog& log) {
             log.started(QStringLiteral("NetworkManager"),
                         QStringLiteral("/home/anna/Dialsentry.dat"), 3);
         },
         6,
         QStringLiteral("Dialsentry avviato: Accesso Remoto con NetworkManager, 3 connessioni "
                        "autorizzate in /home/anna/Dialsentry.dat"),
         {{"DIALSENTRY_EVENT", "start"},
          {"DIALSENTRY_MODE", "standalone"},
          {"DIALSENTRY_BACKEND", "NetworkManager"},
          {"DIALSENTRY_FILE", "/home/anna/Dialsentry.dat"},
          {"DIALSENTRY_ENTRIES", "3"}}},
        {"StartWithOneEntry",
         [](EventLog& log) { log.started(QStringLiteral("pppd"), QStringLiteral("/a/b"), 1); },
         6,
         QStringLiteral("Dialsentry avviato: Accesso Remoto con pppd, 1 connessione autorizzata "
                        "in /a/b"),
         {{"DIALSENTRY_EVENT", "start"},
          {"DIALSENTRY_MODE", "standalone"},
          {"DIALSENTRY_BACKEND", "pppd"},
          {"DIALSENTRY_FILE", "/a/b"},
          {"DIALSENTRY_ENTRIES", "1"}}},
        {"StartWithAnEmptyPhonebook",
         [](EventLog& log) { log.started(QStringLiteral("pppd"), QStringLiteral("/a/b"), 0); },
         6,
         QStringLiteral("Dialsentry avviato: Accesso Remoto con pppd, nessuna connessione "
                        "autorizzata in /a/b"),
         {{"DIALSENTRY_EVENT", "start"},
          {"DIALSENTRY_MODE", "standalone"},
          {"DIALSENTRY_BACKEND", "pppd"},
          {"DIALSENTRY_FILE", "/a/b"},
          {"DIALSENTRY_ENTRIES", "0"}}},
        {"StartAsTheServicesView",
         [](EventLog& log) { log.viewStarted(); },
         6,
         QStringLiteral("Dialsentry avviato come finestra del servizio dialsentryd, che sorveglia "
                        "le connessioni di tutto il computer"),
         {{"DIALSENTRY_EVENT", "start"}, {"DIALSENTRY_MODE", "view"}}},
        {"HangUp",
         [](EventLog& log) {
             log.hungUp(report({"Estranea"}, {"Casa", "Estranea"}, {"Casa", "Estranea"}));
         },
         4,
         QStringLiteral("«Estranea» non autorizzata. CONNESSIONE INTERROTTA! Connessioni attive: "
                        "«Casa», «Estranea». Interrotte: «Casa», «Estranea»."),
         {{"DIALSENTRY_EVENT", "hang-up"},
          {"DIALSENTRY_UNAUTHORIZED", "Estranea"},
          {"DIALSENTRY_CONNECTION", "Casa"},
          {"DIALSENTRY_CONNECTION", "Estranea"},
          {"DIALSENTRY_HUNG_UP", "Casa"},
          {"DIALSENTRY_HUNG_UP", "Estranea"}}},
        // What a modem was made to do is told with its number and modem, as text only.
        {"HangUpOfWhatAModemDid",
         [](EventLog& log) {
             guard::HangUpReport made = report({"48800"}, {"Casa", "48800"}, {"Casa", "48800"});
             made.dialed = {{"48800", "SMS sul modem <b>EC25</b>\n(/Modem/0)"}};
             log.hungUp(made);
         },
         4,
         QStringLiteral("«48800» non autorizzata. CONNESSIONE INTERROTTA! Connessioni attive: "
                        "«Casa», «48800». Tramite ModemManager: «48800» SMS sul modem "
                        "<b>EC25</b>\\u000a(/Modem/0). Interrotte: «Casa», «48800»."),
         {{"DIALSENTRY_EVENT", "hang-up"},
          {"DIALSENTRY_UNAUTHORIZED", "48800"},
          {"DIALSENTRY_CONNECTION", "Casa"},
          {"DIALSENTRY_CONNECTION", "48800"},
          {"DIALSENTRY_DIALED", "48800: SMS sul modem <b>EC25</b>\n(/Modem/0)"},
          {"DIALSENTRY_HUNG_UP", "Casa"},
          {"DIALSENTRY_HUNG_UP", "48800"}}},
        {"HangUpOfAChangedEntry",
         [](EventLog& log) {
             guard::HangUpReport made =
                 report({"Estranea", "Casa"}, {"Casa", "Estranea"}, {"Casa", "Estranea"});
             made.changed = {{"Casa", "*99#", "0900666666", guard::EntryChange::Since::Start}};
             log.hungUp(made);
         },
         4,
         QStringLiteral("«Estranea» non autorizzata. «Casa» modificata dopo l'avvio: numero *99# "
                        "→ 0900666666. CONNESSIONE INTERROTTA! Connessioni attive: «Casa», "
                        "«Estranea». Interrotte: «Casa», «Estranea»."),
         {{"DIALSENTRY_EVENT", "hang-up"},
          {"DIALSENTRY_UNAUTHORIZED", "Estranea"},
          {"DIALSENTRY_UNAUTHORIZED", "Casa"},
          {"DIALSENTRY_CHANGED", "Casa"},
          {"DIALSENTRY_DIAL_BEFORE", "*99#"},
          {"DIALSENTRY_DIAL_AFTER", "0900666666"},
          {"DIALSENTRY_CONNECTION", "Casa"},
          {"DIALSENTRY_CONNECTION", "Estranea"},
          {"DIALSENTRY_HUNG_UP", "Casa"},
          {"DIALSENTRY_HUNG_UP", "Estranea"}}},
        {"HangUpOfAChangedEntryWhoseDialsCannotBeRead",
         [](EventLog& log) {
             guard::HangUpReport made = report({"Casa"}, {"Casa"}, {"Casa"});
             made.changed = {{"Casa", "", "0900666666", guard::EntryChange::Since::ListRead}};
             log.hungUp(made);
         },
         4,
         QStringLiteral("«Casa» modificata dopo la lettura dell'elenco. CONNESSIONE INTERROTTA! "
                        "Connessioni attive: «Casa». Interrotte: «Casa»."),
         {{"DIALSENTRY_EVENT", "hang-up"},
          {"DIALSENTRY_UNAUTHORIZED", "Casa"},
          {"DIALSENTRY_CHANGED", "Casa"},
          {"DIALSENTRY_CONNECTION", "Casa"},
          {"DIALSENTRY_HUNG_UP", "Casa"}}},
        {"EntryChanged",
         [](EventLog& log) {
             log.entryChanged({"Casa", "*99#", "0900666666", guard::EntryChange::Since::Start});
         },
         4,
         QStringLiteral("«Casa» modificata dopo l'avvio: numero *99# → 0900666666. Sarà "
                        "rifiutata fino al prossimo avvio."),
         {{"DIALSENTRY_EVENT", "entry-changed"},
          {"DIALSENTRY_CHANGED", "Casa"},
          {"DIALSENTRY_DIAL_BEFORE", "*99#"},
          {"DIALSENTRY_DIAL_AFTER", "0900666666"}}},
        {"EntryChangedToAnotherApn",
         [](EventLog& log) {
             log.entryChanged({"Mobile", "APN web.example", "APN premium.example",
                               guard::EntryChange::Since::ListRead});
         },
         4,
         QStringLiteral("«Mobile» modificata dopo la lettura dell'elenco: APN web.example → APN "
                        "premium.example. Sarà rifiutata finché l'amministratore non ricarica "
                        "l'elenco."),
         {{"DIALSENTRY_EVENT", "entry-changed"},
          {"DIALSENTRY_CHANGED", "Mobile"},
          {"DIALSENTRY_DIAL_BEFORE", "APN web.example"},
          {"DIALSENTRY_DIAL_AFTER", "APN premium.example"}}},
        {"EntryOfTheServicesKeptSnapshotChanged",
         [](EventLog& log) {
             log.entryChanged(
                 {"Casa", "*99#", "0900666666", guard::EntryChange::Since::KeptSnapshot});
         },
         4,
         QStringLiteral("«Casa» modificata dopo l'istantanea: numero *99# → 0900666666. Sarà "
                        "rifiutata finché l'amministratore non riprende l'istantanea."),
         {{"DIALSENTRY_EVENT", "entry-changed"},
          {"DIALSENTRY_CHANGED", "Casa"},
          {"DIALSENTRY_DIAL_BEFORE", "*99#"},
          {"DIALSENTRY_DIAL_AFTER", "0900666666"}}},
        {"EntryChangedDialingTheSame",
         [](EventLog& log) {
             log.entryChanged({"Casa", "*99#", "*99#", guard::EntryChange::Since::Start});
         },
         4,
         QStringLiteral("«Casa» modificata dopo l'avvio. Sarà rifiutata fino al prossimo avvio."),
         {{"DIALSENTRY_EVENT", "entry-changed"},
          {"DIALSENTRY_CHANGED", "Casa"},
          {"DIALSENTRY_DIAL_BEFORE", "*99#"},
          {"DIALSENTRY_DIAL_AFTER", "*99#"}}},
        {"HangUpWithAnUnusableList",
         [](EventLog& log) {
             guard::HangUpReport made = report({"Casa"}, {"Casa"}, {"Casa"});
             made.listProblem = guard::ListProblem::Unsafe;
             log.hungUp(made);
         },
         4,
         QStringLiteral("«Casa» non autorizzata. Elenco delle connessioni autorizzate non "
                        "utilizzabile: il file o la sua cartella non sono solo di root. "
                        "CONNESSIONE INTERROTTA! Connessioni attive: «Casa». Interrotte: «Casa»."),
         {{"DIALSENTRY_EVENT", "hang-up"},
          {"DIALSENTRY_UNAUTHORIZED", "Casa"},
          {"DIALSENTRY_CONNECTION", "Casa"},
          {"DIALSENTRY_HUNG_UP", "Casa"},
          {"DIALSENTRY_LIST", "unsafe"}}},
        {"HangUpFailed",
         [](EventLog& log) {
             log.hangUpFailure(
                 report({"Ufficio", "Altra"}, {"Casa", "Ufficio"}, {"Casa"}, kRefused),
                 Step::Started, 1);
         },
         3,
         QStringLiteral("«Ufficio», «Altra» non autorizzate. CONNESSIONE NON INTERROTTA! "
                        "Connessioni attive: «Casa», «Ufficio». Interrotte: «Casa». Non "
                        "interrotte: «Ufficio» (accesso negato)."),
         {{"DIALSENTRY_EVENT", "hang-up-failed"},
          {"DIALSENTRY_UNAUTHORIZED", "Ufficio"},
          {"DIALSENTRY_UNAUTHORIZED", "Altra"},
          {"DIALSENTRY_CONNECTION", "Casa"},
          {"DIALSENTRY_CONNECTION", "Ufficio"},
          {"DIALSENTRY_HUNG_UP", "Casa"},
          {"DIALSENTRY_NOT_HUNG_UP", "Ufficio"},
          {"DIALSENTRY_REASON", "accesso negato"},
          {"DIALSENTRY_CAUSE", "unauthorized"}}},
        {"HangUpStillFailing",
         [](EventLog& log) {
             log.hangUpFailure(report({"Ufficio"}, {"Ufficio"}, {}, kRefused), Step::Reminder, 601);
         },
         3,
         QStringLiteral("Interruzione ancora non riuscita dopo 601 tentativi: «Ufficio» (accesso "
                        "negato)."),
         {{"DIALSENTRY_EVENT", "hang-up-still-failing"},
          {"DIALSENTRY_ATTEMPTS", "601"},
          {"DIALSENTRY_NOT_HUNG_UP", "Ufficio"},
          {"DIALSENTRY_REASON", "accesso negato"}}},
        {"HangUpFailureOver",
         [](EventLog& log) {
             log.hangUpFailure(report({"Ufficio"}, {"Ufficio"}, {}, kRefused), Step::Ended, 42);
         },
         5,
         QStringLiteral("Interruzione non riuscita per 42 tentativi; ora non resta nessuna "
                        "connessione da interrompere."),
         {{"DIALSENTRY_EVENT", "hang-up-failure-over"},
          {"DIALSENTRY_ATTEMPTS", "42"},
          {"DIALSENTRY_OUTCOME", "gone"}}},
        {"Blind",
         [](EventLog& log) { log.blind(platform::kRasServiceUnavailable, Step::Started, 1); },
         3,
         QStringLiteral("CONNESSIONI NON VERIFICABILI! servizio non disponibile."),
         {{"DIALSENTRY_EVENT", "blind"}, {"DIALSENTRY_REASON", "servizio non disponibile"}}},
        {"StillBlind",
         [](EventLog& log) { log.blind(platform::kRasServiceUnavailable, Step::Reminder, 601); },
         3,
         QStringLiteral("Connessioni ancora non verificabili dopo 601 controlli: servizio non "
                        "disponibile."),
         {{"DIALSENTRY_EVENT", "still-blind"},
          {"DIALSENTRY_REASON", "servizio non disponibile"},
          {"DIALSENTRY_ATTEMPTS", "601"}}},
        {"BlindOver",
         [](EventLog& log) { log.blind(platform::kRasServiceUnavailable, Step::Ended, 7); },
         5,
         QStringLiteral("Connessioni di nuovo verificabili dopo 7 controlli."),
         {{"DIALSENTRY_EVENT", "blind-over"}, {"DIALSENTRY_ATTEMPTS", "7"}}},
        {"ScheduledHangUp",
         [](EventLog& log) { log.hungUp(scheduled({"Casa"}, {"Casa"}, false)); },
         5,
         QStringLiteral("Chiusura programmata delle connessioni. Connessioni attive: «Casa». "
                        "Interrotte: «Casa»."),
         {{"DIALSENTRY_EVENT", "scheduled-hang-up"},
          {"DIALSENTRY_CONNECTION", "Casa"},
          {"DIALSENTRY_HUNG_UP", "Casa"}}},
        {"ScheduledHangUpLateWithNothingActive",
         [](EventLog& log) { log.hungUp(scheduled({}, {}, true)); },
         4,
         QStringLiteral("Chiusura programmata delle connessioni, eseguita in ritardo: l'orario è "
                        "passato senza controllo. Nessuna connessione attiva."),
         {{"DIALSENTRY_EVENT", "scheduled-hang-up"}, {"DIALSENTRY_LATE", "yes"}}},
        {"PowerOffAccepted",
         [](EventLog& log) { log.powerOff(powerOff(true, 0, {}, false)); },
         5,
         QStringLiteral("Spegnimento computer alle 07:05: richiesta accolta"),
         {{"DIALSENTRY_EVENT", "power-off"},
          {"DIALSENTRY_TIME", "07:05"},
          {"DIALSENTRY_RESULT", "accepted"}}},
        {"PowerOffRefused",
         [](EventLog& log) {
             log.powerOff(powerOff(
                 false, 5, QStringLiteral("org.freedesktop.login1.OperationInhibited: no"), false));
         },
         3,
         QStringLiteral("Spegnimento computer alle 07:05: richiesta rifiutata (rifiutato dal "
                        "sistema: org.freedesktop.login1.OperationInhibited: no)"),
         {{"DIALSENTRY_EVENT", "power-off"},
          {"DIALSENTRY_TIME", "07:05"},
          {"DIALSENTRY_RESULT", "refused"},
          {"DIALSENTRY_REASON", "rifiutato dal sistema"},
          {"DIALSENTRY_DETAIL", "org.freedesktop.login1.OperationInhibited: no"}}},
        {"PowerOffMissed",
         [](EventLog& log) { log.powerOff(powerOff(false, 0, {}, true)); },
         4,
         QStringLiteral("Spegnimento computer alle 07:05 non eseguito: l'orario è passato senza "
                        "controllo (computer sospeso o orologio spostato)."),
         {{"DIALSENTRY_EVENT", "power-off"},
          {"DIALSENTRY_TIME", "07:05"},
          {"DIALSENTRY_RESULT", "missed"}}},
        {"AdministratorsList",
         [](EventLog& log) {
             log.authorizedList(QStringLiteral("/etc/dialsentry/authorized"),
                                {QStringLiteral("Casa"), QStringLiteral("Ufficio")},
                                guard::ListProblem::None);
         },
         6,
         QStringLiteral("Elenco dell'amministratore /etc/dialsentry/authorized: 2 connessioni "
                        "autorizzate"),
         {{"DIALSENTRY_EVENT", "list"},
          {"DIALSENTRY_FILE", "/etc/dialsentry/authorized"},
          {"DIALSENTRY_ENTRIES", "2"},
          {"DIALSENTRY_LIST", "ok"}}},
        {"AdministratorsListUnsafe",
         [](EventLog& log) {
             log.authorizedList(QStringLiteral("/etc/dialsentry/authorized"), {},
                                guard::ListProblem::Unsafe);
         },
         3,
         QStringLiteral("Elenco dell'amministratore /etc/dialsentry/authorized non utilizzabile: "
                        "il file o la sua cartella non sono solo di root. Ogni connessione attiva "
                        "sarà interrotta."),
         {{"DIALSENTRY_EVENT", "list"},
          {"DIALSENTRY_FILE", "/etc/dialsentry/authorized"},
          {"DIALSENTRY_ENTRIES", "0"},
          {"DIALSENTRY_LIST", "unsafe"}}},
        {"AuthorizedFromItsNotice",
         [](EventLog& log) {
             log.authorized(QStringLiteral("Nuova"), QStringLiteral("/home/u/Dialsentry.dat"));
         },
         5,
         QStringLiteral("«Nuova» autorizzata in /home/u/Dialsentry.dat"),
         {{"DIALSENTRY_EVENT", "authorized"},
          {"DIALSENTRY_CONNECTION", "Nuova"},
          {"DIALSENTRY_FILE", "/home/u/Dialsentry.dat"}}},
        {"AuthorizedOnTheBus",
         [](EventLog& log) {
             log.authorized(QStringLiteral("Nuova"),
                            QStringLiteral("/var/lib/dialsentry/Dialsentry.dat"), 1000U);
         },
         5,
         QStringLiteral(
             "«Nuova» autorizzata in /var/lib/dialsentry/Dialsentry.dat dall'utente 1000"),
         {{"DIALSENTRY_EVENT", "authorized"},
          {"DIALSENTRY_CONNECTION", "Nuova"},
          {"DIALSENTRY_FILE", "/var/lib/dialsentry/Dialsentry.dat"},
          {"DIALSENTRY_CALLER_UID", "1000"}}},
        {"EndByExitButton",
         [](EventLog& log) { log.ended(EndCause::ExitButton); },
         6,
         QStringLiteral("Dialsentry terminato: pulsante di uscita"),
         {{"DIALSENTRY_EVENT", "end"}, {"DIALSENTRY_CAUSE", "exit-button"}}},
        {"EndByClose",
         [](EventLog& log) { log.ended(EndCause::WindowClosed); },
         6,
         QStringLiteral("Dialsentry terminato: finestra chiusa"),
         {{"DIALSENTRY_EVENT", "end"}, {"DIALSENTRY_CAUSE", "window-closed"}}},
        {"EndBySignal",
         [](EventLog& log) { log.ended(EndCause::Signal, QStringLiteral("SIGTERM")); },
         6,
         QStringLiteral("Dialsentry terminato: segnale SIGTERM"),
         {{"DIALSENTRY_EVENT", "end"},
          {"DIALSENTRY_CAUSE", "signal"},
          {"DIALSENTRY_SIGNAL", "SIGTERM"}}},
        {"HiddenStartBesideARunningOne",
         [](EventLog& log) { log.notStarted(NotStartedCause::AlreadyRunning); },
         5,
         QStringLiteral("Avvio nascosto non eseguito: Dialsentry è già in esecuzione"),
         {{"DIALSENTRY_EVENT", "not-started"}, {"DIALSENTRY_CAUSE", "already-running"}}},
        {"StartBesideOneThatDoesNotAnswer",
         [](EventLog& log) {
             log.notStarted(NotStartedCause::NotResponding,
                            QStringLiteral("nessuna risposta su /run/user/1000/dialsentry.socket"));
         },
         3,
         QStringLiteral("Avvio non eseguito: Dialsentry è già in esecuzione ma non risponde "
                        "(nessuna risposta su /run/user/1000/dialsentry.socket)"),
         {{"DIALSENTRY_EVENT", "not-started"},
          {"DIALSENTRY_CAUSE", "not-responding"},
          {"DIALSENTRY_REASON", "nessuna risposta su /run/user/1000/dialsentry.socket"}}},
        {"ReloadAtSighupIsNoStart",
         [](EventLog& log) { log.reloaded(true, QStringLiteral("/etc/dialsentry/authorized"), 2); },
         6,
         QStringLiteral("Impostazioni rilette (segnale SIGHUP): 2 connessioni autorizzate in "
                        "/etc/dialsentry/authorized"),
         {{"DIALSENTRY_EVENT", "reload"},
          {"DIALSENTRY_CAUSE", "signal"},
          {"DIALSENTRY_FILE", "/etc/dialsentry/authorized"},
          {"DIALSENTRY_ENTRIES", "2"}}},
        {"ReloadAskedOnTheBus",
         [](EventLog& log) { log.reloaded(false, QStringLiteral("/a/b"), 0); },
         6,
         QStringLiteral("Impostazioni rilette (richiesta sul bus): nessuna connessione "
                        "autorizzata in /a/b"),
         {{"DIALSENTRY_EVENT", "reload"},
          {"DIALSENTRY_CAUSE", "request"},
          {"DIALSENTRY_FILE", "/a/b"},
          {"DIALSENTRY_ENTRIES", "0"}}},
        {"AGrantedCallSaysWhoAndWhat",
         [](EventLog& log) {
             log.methodCalled({.method = QStringLiteral("SetSchedules"),
                               .uid = 1000,
                               .pid = 4242,
                               .unit = QStringLiteral("session-2.scope"),
                               .granted = true,
                               .change = QStringLiteral("chiusura alle 22:30"),
                               .reason = {}});
         },
         5,
         QStringLiteral("SetSchedules concesso a utente 1000 (session-2.scope): chiusura alle "
                        "22:30"),
         {{"DIALSENTRY_EVENT", "method-call"},
          {"DIALSENTRY_METHOD", "SetSchedules"},
          {"DIALSENTRY_CALLER_UID", "1000"},
          {"DIALSENTRY_CALLER_PID", "4242"},
          {"DIALSENTRY_CALLER_UNIT", "session-2.scope"},
          {"DIALSENTRY_AUTHORIZATION", "granted"},
          {"DIALSENTRY_CHANGE", "chiusura alle 22:30"}}},
        {"ARefusedCallOfAnUnknownCallerSaysWhy",
         [](EventLog& log) {
             log.methodCalled({.method = QStringLiteral("HangUpAll"),
                               .uid = {},
                               .pid = {},
                               .unit = {},
                               .granted = false,
                               .change = QStringLiteral("interruzione di tutte le connessioni"),
                               .reason = QStringLiteral("polkit nega l'azione")});
         },
         4,
         QStringLiteral("HangUpAll rifiutato a utente sconosciuto (polkit nega l'azione): "
                        "interruzione di tutte le connessioni"),
         {{"DIALSENTRY_EVENT", "method-call"},
          {"DIALSENTRY_METHOD", "HangUpAll"},
          {"DIALSENTRY_AUTHORIZATION", "refused"},
          {"DIALSENTRY_CHANGE", "interruzione di tutte le connessioni"},
          {"DIALSENTRY_REASON", "polkit nega l'azione"}}},
        // A kind of told fact, as its line would describe it: its sentence, key and fields.
        {"AToldFactAsItsKindWritesIt",
         [](EventLog& log) {
             static constexpr record::FactKind kMessage{
                 "sms", {"sender", "text"}, 5, "SMS da «%1»: %2", "SMS", nullptr, nullptr, nullptr,
                 false};
             log.told(kMessage, {QStringLiteral("sms"),
                                 {{QStringLiteral("sender"), QStringLiteral("+39 333")},
                                  {QStringLiteral("text"), QStringLiteral("%1 <b>ciao</b>")}}});
         },
         5,
         QStringLiteral("SMS da «+39 333»: %1 <b>ciao</b>"),
         {{"DIALSENTRY_EVENT", "sms"},
          {"DIALSENTRY_SENDER", "+39 333"},
          {"DIALSENTRY_TEXT", "%1 <b>ciao</b>"}}},
    };
}

// What the process writes to stderr while the object lives.
class CapturedStderr {
  public:
    // The redirection is made on the descriptor and not on the stdio stream, so it also catches
    // text written straight to descriptor 2.
    CapturedStderr() {
        file_.open();
        // Text still buffered from before belongs to the real stderr; without the flush it could
        // end up in the file.
        std::fflush(stderr);
        // Keeps the real stderr open under another number, since dup2 closes what descriptor 2
        // referred to.
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(file_.handle(), STDERR_FILENO);
    }
    // Covers a test that a failed ASSERT leaves before text() is called: what is written later
    // still reaches the real stderr.
    ~CapturedStderr() { restore(); }

    // Ends the capture and gives everything written so far. What is written after the first call
    // is no longer caught.
    QByteArray text() {
        restore();
        // The file and the redirected descriptor share one position, which stands after the last
        // text written; reading without this step would find nothing.
        file_.seek(0);
        return file_.readAll();
    }

  private:
    // May be called more than once: text() calls it and the destructor calls it again.
    void restore() {
        if (saved_ < 0) return;
        // The other side of the constructor's flush: text written during the capture must reach
        // the file before descriptor 2 is given back.
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        // Marks the work as done. Otherwise the second call would use a closed descriptor, whose
        // number may by then belong to another file.
        saved_ = -1;
    }

    QTemporaryFile file_;
    // The real stderr while the capture lasts, -1 when there is nothing to give back.
    int saved_ = -1;
};

class EventRecord : public ::testing::TestWithParam<EventCase> {};

TEST_P(EventRecord, ReachesTheJournalAsOneEntryWithItsPriorityAndFields) {
    JournalStandIn journal;
    QString error;
    ASSERT_TRUE(journal.start(&error)) << error.toStdString();
    EventLog log;

    // Begins only once the journal and the log are set up, so that just the event itself can leave
    // text here.
    CapturedStderr stderrOutput;
    GetParam().record(log);

    const QList<JournalStandIn::Entry> entries = journal.take();
    // An ASSERT, because first() needs a list that is not empty.
    ASSERT_EQ(entries.size(), 1);
    const JournalStandIn::Entry& entry = entries.first();
    EXPECT_EQ(entry.value("MESSAGE"), GetParam().message.toUtf8());
    EXPECT_EQ(entry.value("PRIORITY"), QByteArray::number(GetParam().priority));
    // Compares all values of the field and not just one, so a repeated identifier would fail too.
    EXPECT_EQ(entry.values("SYSLOG_IDENTIFIER"), QList<QByteArray>{"dialsentry"});
    // Names, values, order and repetitions must all match, and a DIALSENTRY_ field too many fails
    // as well.
    EXPECT_EQ(entry.fieldsStartingWith("DIALSENTRY_"), GetParam().fields);
    EXPECT_TRUE(stderrOutput.text().isEmpty()) << "written to stderr beside the journal";
}

TEST_P(EventRecord, WithoutAJournalIsOneLineOnStderrWithItsPriority) {
    // A socket left by an earlier test would make this one start from the wrong state.
    ASSERT_FALSE(QFile::exists(QLatin1String(JournalStandIn::kSocketPath)));
    EventLog log;

    CapturedStderr stderrOutput;
    GetParam().record(log);

    // systemd reads a "<n>" at the start of a line as its priority. EndByClose, for example, must
    // give exactly "<6>Dialsentry terminato: finestra chiusa" and one line break.
    EXPECT_EQ(stderrOutput.text(), QByteArray("<") + QByteArray::number(GetParam().priority) + '>' +
                                       GetParam().message.toUtf8() + '\n');
}

// The cases' names are used as they are, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Events, EventRecord, ::testing::ValuesIn(eventCases()),
                         [](const auto& test) { return test.param.name; });

// A journal that died leaves its socket behind, and nobody reads from it: the record goes to
// stderr instead of being lost.
TEST(EventLogOutput, ADeadJournalsSocketSendsTheRecordToStderr) {
    JournalStandIn journal;
    QString error;
    ASSERT_TRUE(journal.start(&error)) << error.toStdString();
    journal.die();
    // Without the socket file this would only repeat the case of no journal at all.
    ASSERT_TRUE(QFile::exists(QLatin1String(JournalStandIn::kSocketPath)));
    EventLog log;

    CapturedStderr stderrOutput;
    log.ended(EndCause::ExitButton);

    EXPECT_EQ(stderrOutput.text(), "<6>Dialsentry terminato: pulsante di uscita\n");
}

TEST(EventLogOutput, FollowsTheJournalAsItComesAndGoes) {
    JournalStandIn journal;
    QString error;
    // One log for all three events, made before there is a journal: where a record goes has to be
    // decided at each event and not once in the constructor.
    EventLog log;
    CapturedStderr stderrOutput;

    log.ended(EndCause::WindowClosed);
    ASSERT_TRUE(journal.start(&error)) << error.toStdString();
    log.ended(EndCause::ExitButton);
    // The entries are taken while the journal still runs and checked only after the third event
    // has gone to stderr.
    const QList<JournalStandIn::Entry> entries = journal.take();
    journal.stop();
    log.ended(EndCause::Signal, QStringLiteral("SIGHUP"));

    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().value("DIALSENTRY_CAUSE"), "exit-button");
    // The first and the third event, in order; the second went to the journal and must not be here
    // too.
    EXPECT_EQ(stderrOutput.text(),
              "<6>Dialsentry terminato: finestra chiusa\n"
              "<6>Dialsentry terminato: segnale SIGHUP\n");
}

// Outside names may hold line breaks, markup or any other text. The fields keep them exactly; the
// message stays one line that no name can break or forge.
TEST(EventLogOutput, NamesStayWholeInTheFieldsAndCannotBreakTheLine) {
    // Written as it is, this name would end the line and begin another that looks like a real
    // record of priority 3.
    const QString forged = QStringLiteral("Casa\n<3>Dialsentry terminato\r\tfine");
    // U+2028 separates lines too, although it is not an ASCII control character. The markup is
    // there to show that it passes unchanged.
    const QString markup = QStringLiteral("<b>Uff&icio</b> \u2028 è");
    // 256 characters but 512 bytes in UTF-8: a limit counted in bytes would show as a cut name.
    const QString longest = QString(256, QChar(u'é'));
    JournalStandIn journal;
    QString error;
    ASSERT_TRUE(journal.start(&error)) << error.toStdString();
    EventLog log;

    const guard::HangUpReport named = report(
        {forged.toStdString()}, {forged.toStdString(), markup.toStdString(), longest.toStdString()},
        {forged.toStdString()});
    log.hungUp(named);
    const QList<JournalStandIn::Entry> entries = journal.take();
    // With the journal gone, the same report recorded again goes to stderr, so the two texts can
    // be compared.
    journal.stop();
    CapturedStderr stderrOutput;
    log.hungUp(named);

    ASSERT_EQ(entries.size(), 1);
    // The bytes must come back exactly as given, the line break included; nothing is escaped in
    // the fields.
    EXPECT_EQ(entries.first().values("DIALSENTRY_CONNECTION"),
              (QList<QByteArray>{forged.toUtf8(), markup.toUtf8(), longest.toUtf8()}));
    EXPECT_EQ(entries.first().values("DIALSENTRY_HUNG_UP"), QList<QByteArray>{forged.toUtf8()});
    const QByteArray message = entries.first().value("MESSAGE");
    EXPECT_FALSE(message.contains('\n'));
    EXPECT_TRUE(message.contains(
        QStringLiteral("«Casa\\u000a<3>Dialsentry terminato\\u000d\\u0009fine»").toUtf8()));
    // Only the separator is escaped; the angle brackets, the ampersand and "è" are kept.
    EXPECT_TRUE(message.contains(QStringLiteral("«<b>Uff&icio</b> \\u2028 è»").toUtf8()));
    EXPECT_TRUE(message.contains(longest.toUtf8()));

    const QByteArray line = stderrOutput.text();
    // The one line break is the one that closes the record.
    EXPECT_EQ(line.count('\n'), 1);
    EXPECT_EQ(line, "<4>" + message + '\n');
}

}  // namespace

// The program has its own main because the isolation must be in place before any test writes a
// record.
int main(int argc, char** argv) {
    QString error;
    if (!testsupport::JournalStandIn::isolate(&error)) {
        std::fprintf(stderr, "cannot keep the tests away from the machine's journal: %s\n",
                     qPrintable(error));
        // Ends with a failure and no test run, rather than let test entries reach the machine's
        // journal.
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
