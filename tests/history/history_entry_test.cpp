// SPDX-License-Identifier: MIT
#include "history/history_entry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using history::HistoryEntry;

// Checks how a journal record's fields become the text of one history entry. Each case joins its
// own fields to an identifier and a message, passes them through HistoryEntry::fromFields and
// compares the event, names and reason that come out. Separate tests cover records from the
// service, the time, and text from outside, which has to come out printable, bounded in length and
// valid even when the bytes are not UTF-8.
struct Event {
    const char* name;
    // One key may occur several times with different values, as a record naming two connections
    // needs.
    HistoryEntry::Fields fields;
    QString event;
    // Expected in sorted order and without repeats, whatever the order of the fields.
    QStringList names;
    QString reason;
};

void PrintTo(const Event& event, std::ostream* out) {
    *out << event.name;
}

class Events : public ::testing::TestWithParam<Event> {};

TEST_P(Events, AreToldInTheProgramsWords) {
    // The type is spelled out because a bare braced list cannot be an operand of +. The identifier
    // "dialsentry" is the program's own, so no case here expects the suffix that marks the
    // service.
    const HistoryEntry entry = HistoryEntry::fromFields(
        HistoryEntry::Fields{{"SYSLOG_IDENTIFIER", "dialsentry"}, {"MESSAGE", "Il messaggio"}} +
            GetParam().fields,
        {});

    EXPECT_EQ(entry.event, GetParam().event);
    EXPECT_EQ(entry.names, GetParam().names);
    EXPECT_EQ(entry.reason, GetParam().reason);
    EXPECT_EQ(entry.message, QStringLiteral("Il messaggio"));
}

INSTANTIATE_TEST_SUITE_P(
    Record, Events,
    ::testing::Values(
        Event{"Start",
              {{"DIALSENTRY_EVENT", "start"},
               {"DIALSENTRY_BACKEND", "NetworkManager"},
               {"DIALSENTRY_FILE", "/home/anna/Dialsentry.dat"},
               {"DIALSENTRY_ENTRIES", "2"}},
              QStringLiteral("Avvio (NetworkManager)"),
              {},
              {}},
        Event{"HangUp",
              {{"DIALSENTRY_EVENT", "hang-up"},
               {"DIALSENTRY_CONNECTION", "Ufficio"},
               {"DIALSENTRY_CONNECTION", "Casa"},
               {"DIALSENTRY_HUNG_UP", "Ufficio"},
               {"DIALSENTRY_HUNG_UP", "Casa"}},
              QStringLiteral("Connessione interrotta"),
              {QStringLiteral("Casa"), QStringLiteral("Ufficio")},
              {}},
        Event{"HangUpFailed",
              {{"DIALSENTRY_EVENT", "hang-up-failed"},
               {"DIALSENTRY_CONNECTION", "Casa"},
               {"DIALSENTRY_NOT_HUNG_UP", "Casa"},
               {"DIALSENTRY_REASON", "accesso negato"}},
              QStringLiteral("Interruzione non riuscita"),
              {QStringLiteral("Casa")},
              QStringLiteral("accesso negato")},
        // The journal keeps a value once an entry: two failures for one reason show it once.
        Event{"TwoReasons",
              {{"DIALSENTRY_EVENT", "hang-up-failed"},
               {"DIALSENTRY_NOT_HUNG_UP", "Casa"},
               {"DIALSENTRY_NOT_HUNG_UP", "Ufficio"},
               {"DIALSENTRY_REASON", "servizio non disponibile"},
               {"DIALSENTRY_REASON", "accesso negato"},
               {"DIALSENTRY_REASON", "accesso negato"}},
              QStringLiteral("Interruzione non riuscita"),
              {QStringLiteral("Casa"), QStringLiteral("Ufficio")},
              QStringLiteral("accesso negato; servizio non disponibile")},
        Event{"EntryChanged",
              {{"DIALSENTRY_EVENT", "entry-changed"},
               {"DIALSENTRY_CHANGED", "Casa"},
               {"DIALSENTRY_DIAL_BEFORE", "*99#"},
               {"DIALSENTRY_DIAL_AFTER", "0900666666"}},
              QStringLiteral("Voce modificata"),
              {QStringLiteral("Casa")},
              QStringLiteral("*99# → 0900666666")},
        Event{"EntryChangedWithNoDials",
              {{"DIALSENTRY_EVENT", "entry-changed"}, {"DIALSENTRY_CHANGED", "Casa"}},
              QStringLiteral("Voce modificata"),
              {QStringLiteral("Casa")},
              {}},
        Event{"HangUpOfAChangedEntry",
              {{"DIALSENTRY_EVENT", "hang-up"},
               {"DIALSENTRY_UNAUTHORIZED", "Casa"},
               {"DIALSENTRY_CHANGED", "Casa"},
               {"DIALSENTRY_DIAL_BEFORE", "*99#"},
               {"DIALSENTRY_DIAL_AFTER", "0900666666"},
               {"DIALSENTRY_CONNECTION", "Casa"},
               {"DIALSENTRY_HUNG_UP", "Casa"}},
              QStringLiteral("Connessione interrotta"),
              {QStringLiteral("Casa")},
              QStringLiteral("*99# → 0900666666")},
        Event{"ScheduledWithNothingActive",
              {{"DIALSENTRY_EVENT", "scheduled-hang-up"}},
              QStringLiteral("Chiusura programmata"),
              {},
              {}},
        Event{"PowerOffAccepted",
              {{"DIALSENTRY_EVENT", "power-off"},
               {"DIALSENTRY_TIME", "23:30"},
               {"DIALSENTRY_RESULT", "accepted"}},
              QStringLiteral("Spegnimento alle 23:30"),
              {},
              {}},
        Event{"PowerOffRefused",
              {{"DIALSENTRY_EVENT", "power-off"},
               {"DIALSENTRY_TIME", "23:30"},
               {"DIALSENTRY_RESULT", "refused"},
               {"DIALSENTRY_REASON", "accesso negato"}},
              QStringLiteral("Spegnimento alle 23:30 rifiutato"),
              {},
              QStringLiteral("accesso negato")},
        Event{"EndByTheButton",
              {{"DIALSENTRY_EVENT", "end"}, {"DIALSENTRY_CAUSE", "exit-button"}},
              QStringLiteral("Termine (pulsante di uscita)"),
              {},
              {}},
        Event{"EndByAClose",
              {{"DIALSENTRY_EVENT", "end"}, {"DIALSENTRY_CAUSE", "window-closed"}},
              QStringLiteral("Termine (finestra chiusa)"),
              {},
              {}},
        Event{"EndByASignal",
              {{"DIALSENTRY_EVENT", "end"},
               {"DIALSENTRY_CAUSE", "signal"},
               {"DIALSENTRY_SIGNAL", "SIGTERM"}},
              QStringLiteral("Termine (segnale SIGTERM)"),
              {},
              {}},
        Event{"ALaterEvent",
              {{"DIALSENTRY_EVENT", "list-changed"}},
              QStringLiteral("list-changed"),
              {},
              {}},
        Event{"NoEventField", {}, QStringLiteral("Evento"), {}, {}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(HistoryEntry, TheServicesEventsSaySo) {
    // Only the identifier differs from the program's own hang-up record, and it alone adds
    // "(servizio)" to the same words.
    const HistoryEntry entry = HistoryEntry::fromFields(
        {{"SYSLOG_IDENTIFIER", "dialsentryd"}, {"DIALSENTRY_EVENT", "hang-up"}}, {});

    EXPECT_EQ(entry.event, QStringLiteral("Connessione interrotta (servizio)"));
}

TEST(HistoryEntry, TakesItsTime) {
    const QDateTime time = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    const HistoryEntry entry = HistoryEntry::fromFields({}, time);

    EXPECT_EQ(entry.time, time);
    // An entry made without a time shows a dash rather than an empty or invalid date.
    EXPECT_EQ(HistoryEntry{}.timeText(), QStringLiteral("-"));
}

// Anyone who writes to the journal as this user writes these fields: nothing in them may break
// a line, steer a terminal or pass for something else.
TEST(HistoryEntry, OutsideTextIsPrintableAndCut) {
    const QByteArray longName(1000, 'n');
    // The reason is written as two literals because a hex escape takes in every hex digit that
    // follows: joined, the "a" of "ataf" would become part of \xae. The three bytes are U+202E,
    // which makes a terminal show the text after it from right to left.
    const HistoryEntry entry =
        HistoryEntry::fromFields({{"DIALSENTRY_EVENT", "hang-up\n2023-01-01 00:00:00  Avvio"},
                                  {"DIALSENTRY_CONNECTION", "Casa\x1b[2J"},
                                  {"DIALSENTRY_CONNECTION", longName},
                                  {"DIALSENTRY_REASON",
                                   "\xe2\x80\xae"
                                   "ataf"},
                                  {"MESSAGE", QByteArray(5000, 'm')}},
                                 {});

    EXPECT_EQ(entry.event, QStringLiteral("hang-up\\u000a2023-01-01 00:00:00  Avvio"));
    ASSERT_EQ(entry.names.size(), 2);
    EXPECT_EQ(entry.names[0], QStringLiteral("Casa\\u001b[2J"));
    // The cut name is exactly kLongestText long with the ellipsis counted in, so the mark does not
    // push it over the limit.
    EXPECT_EQ(entry.names[1].size(), HistoryEntry::kLongestText);
    EXPECT_TRUE(entry.names[1].endsWith(QChar(0x2026)));
    EXPECT_EQ(entry.reason, QStringLiteral("\\u202eataf"));
    // The message is checked only for being shorter than its 5000 characters and for ending in the
    // ellipsis; its exact limit is not fixed here.
    EXPECT_LT(entry.message.size(), 5000);
    EXPECT_TRUE(entry.message.endsWith(QChar(0x2026)));
}

TEST(HistoryEntry, BytesThatAreNotUtf8AreShownReplaced) {
    const HistoryEntry entry =
        HistoryEntry::fromFields({{"DIALSENTRY_CONNECTION", "Caff\xe8"}}, {});

    ASSERT_EQ(entry.names.size(), 1);
    // The byte e8 opens a three-byte UTF-8 sequence that never comes, so it turns into one
    // replacement character while "Caff" before it is kept.
    EXPECT_EQ(entry.names[0], QStringLiteral("Caff\uFFFD"));
}

}  // namespace
