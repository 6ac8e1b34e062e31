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
using record::HangUpFailure;
using record::NotStartedCause;
using testsupport::JournalStandIn;
using Fields = QList<std::pair<QByteArray, QByteArray>>;

struct EventCase {
    std::string name;
    std::function<void(EventLog&)> record;
    int priority;
    QString message;
    Fields fields;  // the DIALSENTRY_* fields, in order
};

const QList<HangUpFailure> kRefused{{QStringLiteral("Ufficio"), QStringLiteral("accesso negato")}};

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
          {"DIALSENTRY_BACKEND", "NetworkManager"},
          {"DIALSENTRY_FILE", "/home/anna/Dialsentry.dat"},
          {"DIALSENTRY_ENTRIES", "3"}}},
        {"StartWithOneEntry",
         [](EventLog& log) { log.started(QStringLiteral("pppd"), QStringLiteral("/a/b"), 1); },
         6,
         QStringLiteral("Dialsentry avviato: Accesso Remoto con pppd, 1 connessione autorizzata "
                        "in /a/b"),
         {{"DIALSENTRY_EVENT", "start"},
          {"DIALSENTRY_BACKEND", "pppd"},
          {"DIALSENTRY_FILE", "/a/b"},
          {"DIALSENTRY_ENTRIES", "1"}}},
        {"StartWithAnEmptyPhonebook",
         [](EventLog& log) { log.started(QStringLiteral("pppd"), QStringLiteral("/a/b"), 0); },
         6,
         QStringLiteral("Dialsentry avviato: Accesso Remoto con pppd, nessuna connessione "
                        "autorizzata in /a/b"),
         {{"DIALSENTRY_EVENT", "start"},
          {"DIALSENTRY_BACKEND", "pppd"},
          {"DIALSENTRY_FILE", "/a/b"},
          {"DIALSENTRY_ENTRIES", "0"}}},
        {"HangUp",
         [](EventLog& log) {
             log.hungUp({QStringLiteral("Casa"), QStringLiteral("Estranea")},
                        {QStringLiteral("Casa"), QStringLiteral("Estranea")});
         },
         4,
         QStringLiteral("CONNESSIONE INTERROTTA! Connessioni attive: «Casa», «Estranea». "
                        "Interrotte: «Casa», «Estranea»."),
         {{"DIALSENTRY_EVENT", "hang-up"},
          {"DIALSENTRY_CONNECTION", "Casa"},
          {"DIALSENTRY_CONNECTION", "Estranea"},
          {"DIALSENTRY_HUNG_UP", "Casa"},
          {"DIALSENTRY_HUNG_UP", "Estranea"}}},
        {"HangUpFailed",
         [](EventLog& log) {
             log.hangUpFailed({QStringLiteral("Casa"), QStringLiteral("Ufficio")}, kRefused);
         },
         3,
         QStringLiteral("CONNESSIONE NON INTERROTTA! Connessioni attive: «Casa», «Ufficio». "
                        "Non interrotte: «Ufficio» (accesso negato)."),
         {{"DIALSENTRY_EVENT", "hang-up-failed"},
          {"DIALSENTRY_CONNECTION", "Casa"},
          {"DIALSENTRY_CONNECTION", "Ufficio"},
          {"DIALSENTRY_NOT_HUNG_UP", "Ufficio"},
          {"DIALSENTRY_REASON", "accesso negato"}}},
        {"ScheduledHangUp",
         [](EventLog& log) {
             log.scheduledHangUp({QStringLiteral("Casa")}, {QStringLiteral("Casa")}, {});
         },
         5,
         QStringLiteral("Chiusura programmata delle connessioni. Connessioni attive: «Casa». "
                        "Interrotte: «Casa»."),
         {{"DIALSENTRY_EVENT", "scheduled-hang-up"},
          {"DIALSENTRY_CONNECTION", "Casa"},
          {"DIALSENTRY_HUNG_UP", "Casa"}}},
        {"ScheduledHangUpPartlyFailed",
         [](EventLog& log) {
             log.scheduledHangUp({QStringLiteral("Casa"), QStringLiteral("Ufficio")},
                                 {QStringLiteral("Casa")}, kRefused);
         },
         3,
         QStringLiteral("Chiusura programmata delle connessioni. Connessioni attive: «Casa», "
                        "«Ufficio». Interrotte: «Casa». Non interrotte: «Ufficio» (accesso "
                        "negato)."),
         {{"DIALSENTRY_EVENT", "scheduled-hang-up"},
          {"DIALSENTRY_CONNECTION", "Casa"},
          {"DIALSENTRY_CONNECTION", "Ufficio"},
          {"DIALSENTRY_HUNG_UP", "Casa"},
          {"DIALSENTRY_NOT_HUNG_UP", "Ufficio"},
          {"DIALSENTRY_REASON", "accesso negato"}}},
        {"ScheduledHangUpWithNothingActive",
         [](EventLog& log) { log.scheduledHangUp({}, {}, {}); },
         5,
         QStringLiteral("Chiusura programmata delle connessioni. Nessuna connessione attiva."),
         {{"DIALSENTRY_EVENT", "scheduled-hang-up"}}},
        {"PowerOffAccepted",
         [](EventLog& log) { log.powerOffRequested(QTime(7, 5), true, QString()); },
         5,
         QStringLiteral("Spegnimento computer alle 07:05: richiesta accolta"),
         {{"DIALSENTRY_EVENT", "power-off"},
          {"DIALSENTRY_TIME", "07:05"},
          {"DIALSENTRY_RESULT", "accepted"}}},
        {"PowerOffRefused",
         [](EventLog& log) {
             log.powerOffRequested(QTime(22, 30), false,
                                   QStringLiteral("operazione non consentita"));
         },
         3,
         QStringLiteral("Spegnimento computer alle 22:30: richiesta rifiutata (operazione non "
                        "consentita)"),
         {{"DIALSENTRY_EVENT", "power-off"},
          {"DIALSENTRY_TIME", "22:30"},
          {"DIALSENTRY_RESULT", "refused"},
          {"DIALSENTRY_REASON", "operazione non consentita"}}},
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
    };
}

// What the process writes to stderr while the object lives.
class CapturedStderr {
  public:
    CapturedStderr() {
        file_.open();
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(file_.handle(), STDERR_FILENO);
    }
    ~CapturedStderr() { restore(); }

    QByteArray text() {
        restore();
        file_.seek(0);
        return file_.readAll();
    }

  private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }

    QTemporaryFile file_;
    int saved_ = -1;
};

class EventRecord : public ::testing::TestWithParam<EventCase> {};

TEST_P(EventRecord, ReachesTheJournalAsOneEntryWithItsPriorityAndFields) {
    JournalStandIn journal;
    QString error;
    ASSERT_TRUE(journal.start(&error)) << error.toStdString();
    EventLog log;

    CapturedStderr stderrOutput;
    GetParam().record(log);

    const QList<JournalStandIn::Entry> entries = journal.take();
    ASSERT_EQ(entries.size(), 1);
    const JournalStandIn::Entry& entry = entries.first();
    EXPECT_EQ(entry.value("MESSAGE"), GetParam().message.toUtf8());
    EXPECT_EQ(entry.value("PRIORITY"), QByteArray::number(GetParam().priority));
    EXPECT_EQ(entry.values("SYSLOG_IDENTIFIER"), QList<QByteArray>{"dialsentry"});
    EXPECT_EQ(entry.fieldsStartingWith("DIALSENTRY_"), GetParam().fields);
    EXPECT_TRUE(stderrOutput.text().isEmpty()) << "written to stderr beside the journal";
}

TEST_P(EventRecord, WithoutAJournalIsOneLineOnStderrWithItsPriority) {
    ASSERT_FALSE(QFile::exists(QLatin1String(JournalStandIn::kSocketPath)));
    EventLog log;

    CapturedStderr stderrOutput;
    GetParam().record(log);

    EXPECT_EQ(stderrOutput.text(), QByteArray("<") + QByteArray::number(GetParam().priority) + '>' +
                                       GetParam().message.toUtf8() + '\n');
}

INSTANTIATE_TEST_SUITE_P(Events, EventRecord, ::testing::ValuesIn(eventCases()),
                         [](const auto& test) { return test.param.name; });

// A journal that died leaves its socket behind, and nobody reads from it: the record goes to
// stderr instead of being lost.
TEST(EventLogOutput, ADeadJournalsSocketSendsTheRecordToStderr) {
    JournalStandIn journal;
    QString error;
    ASSERT_TRUE(journal.start(&error)) << error.toStdString();
    journal.die();
    ASSERT_TRUE(QFile::exists(QLatin1String(JournalStandIn::kSocketPath)));
    EventLog log;

    CapturedStderr stderrOutput;
    log.ended(EndCause::ExitButton);

    EXPECT_EQ(stderrOutput.text(), "<6>Dialsentry terminato: pulsante di uscita\n");
}

TEST(EventLogOutput, FollowsTheJournalAsItComesAndGoes) {
    JournalStandIn journal;
    QString error;
    EventLog log;
    CapturedStderr stderrOutput;

    log.ended(EndCause::WindowClosed);
    ASSERT_TRUE(journal.start(&error)) << error.toStdString();
    log.ended(EndCause::ExitButton);
    const QList<JournalStandIn::Entry> entries = journal.take();
    journal.stop();
    log.ended(EndCause::Signal, QStringLiteral("SIGHUP"));

    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().value("DIALSENTRY_CAUSE"), "exit-button");
    EXPECT_EQ(stderrOutput.text(),
              "<6>Dialsentry terminato: finestra chiusa\n"
              "<6>Dialsentry terminato: segnale SIGHUP\n");
}

// Outside names may hold line breaks, markup or any other text. The fields keep them exactly; the
// message stays one line that no name can break or forge.
TEST(EventLogOutput, NamesStayWholeInTheFieldsAndCannotBreakTheLine) {
    const QString forged = QStringLiteral("Casa\n<3>Dialsentry terminato\r\tfine");
    const QString markup = QStringLiteral("<b>Uff&icio</b> \u2028 è");
    const QString longest = QString(256, QChar(u'é'));
    JournalStandIn journal;
    QString error;
    ASSERT_TRUE(journal.start(&error)) << error.toStdString();
    EventLog log;

    log.hungUp({forged, markup, longest}, {forged});
    const QList<JournalStandIn::Entry> entries = journal.take();
    journal.stop();
    CapturedStderr stderrOutput;
    log.hungUp({forged, markup, longest}, {forged});

    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().values("DIALSENTRY_CONNECTION"),
              (QList<QByteArray>{forged.toUtf8(), markup.toUtf8(), longest.toUtf8()}));
    EXPECT_EQ(entries.first().values("DIALSENTRY_HUNG_UP"), QList<QByteArray>{forged.toUtf8()});
    const QByteArray message = entries.first().value("MESSAGE");
    EXPECT_FALSE(message.contains('\n'));
    EXPECT_TRUE(message.contains(
        QStringLiteral("«Casa\\u000a<3>Dialsentry terminato\\u000d\\u0009fine»").toUtf8()));
    EXPECT_TRUE(message.contains(QStringLiteral("«<b>Uff&icio</b> \\u2028 è»").toUtf8()));
    EXPECT_TRUE(message.contains(longest.toUtf8()));

    const QByteArray line = stderrOutput.text();
    EXPECT_EQ(line.count('\n'), 1);
    EXPECT_EQ(line, "<4>" + message + '\n');
}

}  // namespace

int main(int argc, char** argv) {
    QString error;
    if (!testsupport::JournalStandIn::isolate(&error)) {
        std::fprintf(stderr, "cannot keep the tests away from the machine's journal: %s\n",
                     qPrintable(error));
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
