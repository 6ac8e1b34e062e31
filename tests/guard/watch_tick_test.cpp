// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "doubles/watch_harness.h"

namespace {

using doubles::FakeRemoteAccess;
using doubles::ProgramEnded;
using doubles::WatchHarness;
using Kind = FakeRemoteAccess::Kind;
using Handles = std::vector<platform::RasHandle>;
using Connections = std::vector<platform::ActiveConnection>;

// Drives the watch one tick at a time against a fake dial-up service, a settable clock and a
// recorded power control, then checks the status line, the handles hung up and the reports. A tick
// takes the list of connections once, reads the authorized names from disk while letting events
// run, judges the list, and acts on the disconnect and shutdown times. The fixture loads the watch
// first, so the names on disk are fixed before a test changes the phonebook or the connections.
// The fake service and the report lists live through a whole test, so results of several ticks add
// up in them.
const QString kNone = QStringLiteral("Nessuna connessione attiva");
const QString kInterrupted = QStringLiteral("CONNESSIONE INTERROTTA!");
const QString kNotInterrupted = QStringLiteral("CONNESSIONE NON INTERROTTA!");

// Builds the status line expected for one connection: "isp" gives "Connessione attiva: isp".
QString active(const char* name) {
    return QStringLiteral("Connessione attiva: ") + QString::fromUtf8(name);
}

// A watch that took `isp` and `Office` from the phonebook, so Dialsentry.dat holds both.
class WatchTick : public ::testing::Test {
  protected:
    // The entries have to be set before load(), which writes them to the list file. The calls
    // recorded during loading are then dropped, so the counts in each test cover only its own
    // ticks.
    WatchTick() {
        harness.ras.entries = {"isp", "Office"};
        watch = &harness.load();
        harness.ras.calls.clear();
    }

    // Replaces the whole list file, as an edit by hand would. The QFile closes when the helper
    // returns, which flushes the bytes, so the next tick reads them all. A failed ASSERT leaves
    // only this helper; the calling test is marked failed but goes on.
    void writeFile(const QByteArray& bytes) {
        QFile file(harness.appFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    WatchHarness harness;
    // Borrowed from what the harness's load() returns and set once in the constructor; the fixture
    // does not delete it.
    guard::Watch* watch = nullptr;
};

TEST_F(WatchTick, NoConnectionLeavesTheFileUnreadAndShowsNone) {
    // Starts from another text, so the one checked below can only have been written by the tick.
    harness.status = QStringLiteral("Non sono presenti connessioni di Accesso Remoto.");
    watch->tmrConn_Timer();
    EXPECT_EQ(harness.status, kNone);
    EXPECT_EQ(harness.ras.count(Kind::EnumConnections), 1u);
    // Events are let run while the file is read, so a count of zero shows that the file was left
    // alone.
    EXPECT_EQ(harness.doEventsCalls, 0);
    EXPECT_EQ(harness.ras.count(Kind::HangUp), 0u);
}

TEST_F(WatchTick, AnAuthorizedConnectionIsShownAndLeftAlone) {
    harness.ras.connections = {{5, "Office"}};
    watch->tmrConn_Timer();
    EXPECT_EQ(harness.status, active("Office"));
    EXPECT_EQ(harness.ras.count(Kind::HangUp), 0u);
    EXPECT_TRUE(harness.hangUps.empty());
    // One list of the connections serves the whole tick, and events run while the file is read.
    EXPECT_EQ(harness.ras.count(Kind::EnumConnections), 1u);
    EXPECT_EQ(harness.doEventsCalls, 1);
}

TEST_F(WatchTick, AnEntryAddedAfterStartIsHungUp) {
    // The new entry is in the phonebook but not in the file, which was written at load. Being in
    // the phonebook is not enough to be authorized.
    harness.ras.entries.push_back("rogue");
    harness.ras.connections = {{9, "rogue"}};
    watch->tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), Handles{9});
    EXPECT_EQ(harness.status, kInterrupted);
    ASSERT_EQ(harness.hangUps.size(), 1u);
    const guard::HangUpReport& report = harness.hangUps[0];
    EXPECT_EQ(report.cause, guard::HangUpCause::Unauthorized);
    EXPECT_EQ(report.unauthorized, std::vector<std::string>{"rogue"});
    EXPECT_EQ(report.hungUp, std::vector<std::string>{"rogue"});
    // The harness clock stands still until a test moves it, so the report's time can be compared
    // for equality.
    EXPECT_EQ(report.at, harness.clock);

    // The fake drops a connection that was hung up, so this tick finds an empty list and the
    // interrupted text gives way to the idle one.
    watch->tmrConn_Timer();
    EXPECT_EQ(harness.status, kNone);
}

struct NameCase {
    const char* label;
    std::string active;
    bool authorized;
};
// GoogleTest finds this overload through the namespace of its argument and prints the label when a
// case fails, instead of the raw bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.label;
}

class MatchingNames : public WatchTick, public ::testing::WithParamInterface<NameCase> {};

TEST_P(MatchingNames, OnlyAnExactLineAuthorizes) {
    // The file ends with an empty line on purpose: without it the case of the empty name would
    // have no equal line to be refused against.
    writeFile("isp\r\nOffice\r\n\r\n");
    harness.ras.connections = {{3, GetParam().active}};
    watch->tmrConn_Timer();
    // With "isp" the name equals a line and nothing is hung up; "ISP", "isp " and "is" each differ
    // from it, so handle 3 is hung up.
    EXPECT_EQ(harness.ras.hungUp().empty(), GetParam().authorized);
}

// The last argument turns each label into part of the test's name, so labels have to be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Names, MatchingNames,
                         ::testing::Values(NameCase{"exact", "isp", true},
                                           NameCase{"letter_case", "ISP", false},
                                           NameCase{"trailing_blank", "isp ", false},
                                           NameCase{"prefix", "is", false},
                                           NameCase{"other", "rogue", false},
                                           // An empty line never authorizes an empty name.
                                           NameCase{"empty", "", false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.label); });

struct JudgedCase {
    const char* label;
    Connections connections;
    // Expected handles in the order of the calls, which is the order of the list and not that of
    // the numbers.
    Handles hungUp;
    QString status;
};
void PrintTo(const JudgedCase& c, std::ostream* out) {
    *out << c.label;
}

class EveryConnectionIsJudged : public WatchTick,
                                public ::testing::WithParamInterface<JudgedCase> {};

// Any connection whose name is not a line brings every connection down, wherever it is listed:
// an authorized connection cannot shield a rogue one.
TEST_P(EveryConnectionIsJudged, OneUnauthorizedNameHangsUpThemAll) {
    harness.ras.connections = GetParam().connections;
    watch->tmrConn_Timer();
    // For rogue_first the list is handle 2 and then handle 1, so {2, 1} is expected; a hang-up in
    // handle order would fail here.
    EXPECT_EQ(harness.ras.hungUp(), GetParam().hungUp);
    EXPECT_EQ(harness.status, GetParam().status);
}

// When both connections are authorized the status line names just the first one listed, here
// "isp". An empty name counts as unauthorized, also beside an authorized connection, and so brings
// both down.
INSTANTIATE_TEST_SUITE_P(
    Lists, EveryConnectionIsJudged,
    ::testing::Values(JudgedCase{"both_authorized", {{1, "isp"}, {2, "Office"}}, {}, active("isp")},
                      JudgedCase{"rogue_second", {{1, "isp"}, {2, "rogue"}}, {1, 2}, kInterrupted},
                      JudgedCase{"rogue_first", {{2, "rogue"}, {1, "isp"}}, {2, 1}, kInterrupted},
                      JudgedCase{"empty_name_beside_an_authorized_one",
                                 {{1, "Office"}, {2, ""}},
                                 {1, 2},
                                 kInterrupted},
                      JudgedCase{"empty_name_alone", {{2, ""}}, {2}, kInterrupted}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

TEST_F(WatchTick, ALineRemovedByHandTakesEffectAtTheNextTick) {
    harness.ras.connections = {{4, "Office"}};
    watch->tmrConn_Timer();
    EXPECT_TRUE(harness.ras.hungUp().empty());

    // The connection stays the same and only the file changes: "Office" was a line at the first
    // tick and is gone at the second. This fails if the watch keeps the names in memory between
    // ticks.
    writeFile("isp\r\n");
    watch->tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), Handles{4});
    EXPECT_EQ(harness.status, kInterrupted);
}

TEST_F(WatchTick, AnEmptyFileAuthorizesNothing) {
    // An existing file of zero bytes gives no names to match, so even "isp", which was authorized
    // at load, is hung up.
    writeFile("");
    harness.ras.connections = {{4, "isp"}};
    watch->tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), Handles{4});
    EXPECT_EQ(harness.status, kInterrupted);
}

TEST_F(WatchTick, AFileThatCannotBeOpenedFailsClosed) {
    // The removal is asserted because the test means something only if the file was there and is
    // now gone.
    ASSERT_TRUE(QFile::remove(harness.appFile()));
    harness.ras.connections = {{4, "isp"}};
    watch->tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), Handles{4});
    EXPECT_EQ(harness.status, kInterrupted);

    // A folder in its place is no better.
    ASSERT_TRUE(QDir().mkdir(harness.appFile()));
    // A fresh handle is listed, since 4 left the list when it was hung up.
    harness.ras.connections = {{5, "isp"}};
    watch->tmrConn_Timer();
    // The record spans both ticks: 4 from the missing file, 5 from the folder. The parentheses are
    // needed because the preprocessor splits macro arguments at a comma inside bare braces.
    EXPECT_EQ(harness.ras.hungUp(), (Handles{4, 5}));
}

// Every line counts, however many there are: the name on the last of a million lines still
// authorizes, and events run more than once while they are read.
TEST_F(WatchTick, TheLastOfAMillionLinesStillAuthorizes) {
    // 1 << 20 is 1,048,576 carriage returns, each ending an empty line, so "isp" stands alone on
    // the line after them. If a lone carriage return did not end a line, the name would be glued
    // to them and not match.
    writeFile(QByteArray(1 << 20, '\r') + "isp\r\n");
    harness.ras.connections = {{4, "isp"}};
    watch->tmrConn_Timer();
    EXPECT_EQ(harness.status, active("isp"));
    EXPECT_TRUE(harness.ras.hungUp().empty());
    EXPECT_EQ(harness.ras.count(Kind::EnumConnections), 1u);
}

// What changes while the tick lets events run is seen by the next tick; the hang-up itself
// acts on the live service.
TEST_F(WatchTick, TheTickJudgesTheListItTookAtItsStart) {
    harness.ras.connections = {{4, "isp"}};
    // The hook runs in the middle of the tick, after the list was taken, so connection 5 exists in
    // the service but not in the list being judged.
    harness.onDoEvents = [&] { harness.ras.connections.push_back({5, "rogue"}); };
    watch->tmrConn_Timer();
    EXPECT_EQ(harness.status, active("isp"));
    EXPECT_TRUE(harness.ras.hungUp().empty());

    // Removed so that the next tick does not add yet another rogue connection. That tick lists 4
    // and 5, finds "rogue" and hangs up both.
    harness.onDoEvents = nullptr;
    watch->tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), (Handles{4, 5}));
}

TEST_F(WatchTick, ATickThatComesDueDuringTheYieldIsDropped) {
    harness.ras.connections = {{4, "isp"}};
    // Calls the tick from within itself, as a timer firing inside the event loop would. The inner
    // call has to return before listing connections or letting events run; otherwise each call
    // would start another without end.
    harness.onDoEvents = [&] { watch->tmrConn_Timer(); };
    watch->tmrConn_Timer();
    EXPECT_EQ(harness.ras.count(Kind::EnumConnections), 1u);
    EXPECT_EQ(harness.doEventsCalls, 1);
    EXPECT_TRUE(harness.ras.hungUp().empty());

    // The guard is down again once the tick has ended.
    harness.onDoEvents = nullptr;
    watch->tmrConn_Timer();
    EXPECT_EQ(harness.ras.count(Kind::EnumConnections), 2u);
}

TEST_F(WatchTick, ExitDuringTheYieldEndsTheRunAtOnce) {
    harness.ras.connections = {{4, "rogue"}};
    // Ending the program throws ProgramEnded in the harness, and the exception leaves the tick
    // before anything is judged. That is why the rogue connection is not hung up.
    harness.onDoEvents = [&] { harness.runtime().endProgram(); };
    EXPECT_THROW(watch->tmrConn_Timer(), ProgramEnded);
    EXPECT_EQ(harness.ras.count(Kind::HangUp), 0u);
}

// A hang-up that fails is never reported as done, and is tried again at every tick.
TEST_F(WatchTick, ARefusedHangUpIsShownAsNotDoneAndTriedAgain) {
    harness.ras.connections = {{7, "rogue"}};
    // While this is set, the fake answers each hang-up with the error and keeps the connection
    // listed.
    harness.ras.hangUpFailure = platform::kRasAccessDenied;
    watch->tmrConn_Timer();
    EXPECT_EQ(harness.status, kNotInterrupted);
    ASSERT_EQ(harness.hangUps.size(), 1u);
    EXPECT_FALSE(harness.hangUps[0].interrupted());
    ASSERT_EQ(harness.hangUps[0].failed.size(), 1u);
    EXPECT_EQ(harness.hangUps[0].failed[0].result, platform::kRasAccessDenied);

    watch->tmrConn_Timer();
    // The record holds attempts, not successes: one refused call for handle 7 at each of the two
    // ticks.
    EXPECT_EQ(harness.ras.hungUp(), (Handles{7, 7}));
    EXPECT_EQ(harness.status, kNotInterrupted);

    // With the refusal lifted, the third tick hangs up and says so, and the fourth finds no
    // connection left.
    harness.ras.hangUpFailure.reset();
    watch->tmrConn_Timer();
    EXPECT_EQ(harness.status, kInterrupted);
    watch->tmrConn_Timer();
    EXPECT_EQ(harness.status, kNone);
}

// A connection the service reports as new is judged at once, not at the next tick.
TEST_F(WatchTick, ANewConnectionIsCheckedAsSoonAsTheServiceReportsIt) {
    // Registers the watch's callback with the service; the assertion after it matters because
    // calling an empty std::function throws.
    watch->checkNewConnections();
    ASSERT_TRUE(harness.ras.connectionNotification);
    harness.ras.connections = {{9, "rogue"}};
    // Neither the timer method nor the event loop is run here, so the hang-up checked below
    // happens inside the notification itself.
    harness.ras.connectionNotification();
    EXPECT_EQ(harness.ras.hungUp(), Handles{9});
    EXPECT_EQ(harness.status, kInterrupted);
}

// Reported while a tick lets events run, it is checked right after that tick.
TEST_F(WatchTick, ANewConnectionReportedDuringATickIsCheckedRightAfterIt) {
    watch->checkNewConnections();
    harness.ras.connections = {{4, "isp"}};
    harness.onDoEvents = [&] {
        harness.onDoEvents = nullptr;
        harness.ras.connections.push_back({5, "rogue"});
        harness.ras.connectionNotification();
    };
    watch->tmrConn_Timer();
    EXPECT_TRUE(harness.ras.hungUp().empty());
    // The check asked for during the tick waits in the event queue, so nothing is hung up until
    // events are processed. It then takes a new list, which holds 4 and 5.
    QCoreApplication::processEvents();
    EXPECT_EQ(harness.ras.hungUp(), (Handles{4, 5}));
}

struct ScheduleCase {
    const char* label;
    bool checked;
    // The time as typed in the form, passed on as text so that the watch does the parsing.
    QString field;
    QTime clock;
    // Whether a tick at this clock time has to carry out the schedule.
    bool acts;
};
void PrintTo(const ScheduleCase& c, std::ostream* out) {
    *out << c.label;
}

class Schedules : public WatchTick, public ::testing::WithParamInterface<ScheduleCase> {};

TEST_P(Schedules, TheDisconnectTimeHangsUpEverythingInItsMinute) {
    harness.ras.connections = {{6, "isp"}};
    watch->setDisconnectSchedule({GetParam().checked, GetParam().field});
    // Changes only the time of day and keeps the harness's date.
    harness.clock.setTime(GetParam().clock);
    watch->tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), GetParam().acts ? Handles{6} : Handles{});
    // The connection is authorized, so it is first shown as active. A scheduled hang-up leaves
    // that text in place for the rest of the tick, so the same line is expected in all the cases.
    EXPECT_EQ(harness.status, active("isp"));
    ASSERT_EQ(harness.hangUps.size(), GetParam().acts ? 1u : 0u);
    if (GetParam().acts) {
        EXPECT_EQ(harness.hangUps[0].cause, guard::HangUpCause::Scheduled);
    }
}

TEST_P(Schedules, TheShutdownTimePowersOffInItsMinute) {
    // No connection is listed in this test: the shutdown time is looked at even when there is
    // nothing to judge.
    watch->setShutdownSchedule({GetParam().checked, GetParam().field});
    harness.clock.setTime(GetParam().clock);
    watch->tmrConn_Timer();
    EXPECT_EQ(harness.power.count("ExitWindowsEx"), GetParam().acts ? 1 : 0);
    ASSERT_EQ(harness.powerOffs.size(), GetParam().acts ? 1u : 0u);
    if (GetParam().acts) {
        // Looks at the last recorded call, so the watch may make other power calls first but none
        // after asking for the power-off.
        EXPECT_EQ(harness.power.calls.back(), "ExitWindowsEx(flags=5 reserved=0)");
        EXPECT_TRUE(harness.powerOffs[0].accepted);
    }
}

// A time matches through its whole minute: 10:30:59 still acts for "10:30" and 10:31:00 does not.
// "25:00" is not wrapped round to 01:00, and an empty field is not taken as midnight, though
// "00:00" is.
INSTANTIATE_TEST_SUITE_P(
    Times, Schedules,
    ::testing::Values(ScheduleCase{"that_minute", true, "10:30", QTime(10, 30, 59), true},
                      ScheduleCase{"unchecked", false, "10:30", QTime(10, 30, 0), false},
                      ScheduleCase{"next_minute", true, "10:30", QTime(10, 31, 0), false},
                      ScheduleCase{"one_digit_hour", true, "9:05", QTime(9, 5, 0), true},
                      ScheduleCase{"midnight_design_value", true, "00:00", QTime(0, 0, 30), true},
                      ScheduleCase{"hour_out_of_range", true, "25:00", QTime(1, 0, 0), false},
                      ScheduleCase{"empty", true, "", QTime(0, 0, 0), false}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

TEST_F(WatchTick, AtTheSameMinuteTheHangUpComesBeforeTheShutdown) {
    harness.ras.connections = {{6, "isp"}};
    std::vector<int> shutdownsSeenByHangUps;
    watch->setDisconnectSchedule({true, "10:30"});
    watch->setShutdownSchedule({true, "10:30"});
    // Connecting to a plain functor runs it directly inside the signal, so it notes how many
    // shutdown calls had been made at that moment. The expected {0} means one hang-up signal,
    // before the first shutdown call.
    QObject::connect(watch, &guard::Watch::hungUp, [&] {
        shutdownsSeenByHangUps.push_back(harness.power.count("ExitWindowsEx"));
    });

    // The clock is not set here: the harness's starting time falls in the minute 10:30.
    watch->tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), Handles{6});
    EXPECT_EQ(harness.power.count("ExitWindowsEx"), 1);
    EXPECT_EQ(shutdownsSeenByHangUps, std::vector<int>{0});
}

TEST_F(WatchTick, ARefusedPowerOffIsReportedWithItsReason) {
    // A result of zero is a refusal; the watch then has to pass the last error, 5, on in its
    // report.
    harness.power.exitResult = 0;
    harness.power.lastError = 5;
    watch->setShutdownSchedule({true, "10:30"});
    watch->tmrConn_Timer();
    ASSERT_EQ(harness.powerOffs.size(), 1u);
    EXPECT_EQ(harness.powerOffs[0].time, QStringLiteral("10:30"));
    EXPECT_FALSE(harness.powerOffs[0].accepted);
    EXPECT_EQ(harness.powerOffs[0].error, 5u);
}

// The minute before the power-off is announced once, however many ticks it holds.
TEST_F(WatchTick, ThePowerOffIsAnnouncedOnceAMinuteBefore) {
    watch->setShutdownSchedule({true, "10:31"});
    for (const int second : {15, 16, 59}) {
        harness.clock.setTime(QTime(10, 30, second));
        watch->tmrConn_Timer();
    }
    EXPECT_EQ(harness.powerOffWarnings, QStringList{"10:31"});
    EXPECT_TRUE(harness.powerOffs.empty());

    watch->setShutdownSchedule({false, "10:31"});
    // The clock is again at 10:30:59, the minute before 10:31, but a day later and with the
    // schedule unchecked, so the number of warnings stays at one.
    harness.clock = harness.clock.addDays(1);
    watch->tmrConn_Timer();
    EXPECT_EQ(harness.powerOffWarnings.size(), 1);
}

// The power-off is asked for at every check of its minute, and each answer told once.
TEST_F(WatchTick, ARefusedPowerOffIsToldOnceAMinute) {
    harness.power.exitResult = 0;
    harness.power.lastError = 5;
    harness.power.lastErrorMessage = "org.freedesktop.login1.OperationInhibited: busy";
    watch->setShutdownSchedule({true, "10:30"});
    for (const int second : {15, 16, 17}) {
        harness.clock.setTime(QTime(10, 30, second));
        watch->tmrConn_Timer();
    }
    // Three ticks in one minute make three requests, but the same answer gives a single report.
    EXPECT_EQ(harness.power.count("ExitWindowsEx"), 3);
    ASSERT_EQ(harness.powerOffs.size(), 1u);
    EXPECT_EQ(harness.powerOffs[0].detail,
              QStringLiteral("org.freedesktop.login1.OperationInhibited: busy"));

    // A different answer within the same minute is news, so the accepted request adds a second
    // report.
    harness.power.exitResult = 1;
    harness.clock.setTime(QTime(10, 30, 18));
    watch->tmrConn_Timer();
    ASSERT_EQ(harness.powerOffs.size(), 2u);
    EXPECT_TRUE(harness.powerOffs[1].accepted);
}

struct MissedCase {
    const char* label;
    QDateTime last;  // the check before the step
    QDateTime now;   // the first check after it
    bool missed;
};
void PrintTo(const MissedCase& c, std::ostream* out) {
    *out << c.label;
}

class MissedMinute : public WatchTick, public ::testing::WithParamInterface<MissedCase> {
  protected:
    // The first tick gives the watch a last check to measure from; the second lets it see which
    // minutes lie between the two. Both run with the schedule already set, so the first may act as
    // well.
    void stepOver() {
        harness.clock = GetParam().last;
        watch->tmrConn_Timer();
        harness.clock = GetParam().now;
        watch->tmrConn_Timer();
    }
};

const QDate kDay(2026, 12, 15);

// A scheduled minute the clock jumps over is no longer lost: the hang-up is carried out late.
TEST_P(MissedMinute, TheHangUpIsCarriedOutLate) {
    harness.ras.connections = {{6, "isp"}};
    watch->setDisconnectSchedule({true, "10:30"});
    stepOver();
    // Counts only late reports, because in the case where the minute was seen the first tick hangs
    // up on time and leaves a report that is not late.
    const auto late = std::count_if(harness.hangUps.begin(), harness.hangUps.end(),
                                    [](const guard::HangUpReport& r) { return r.late; });
    EXPECT_EQ(late, GetParam().missed ? 1 : 0);
    // EXPECT_EQ does not stop the test, so the count is checked again before back(), which must
    // not be called on an empty vector.
    if (GetParam().missed && late == 1) {
        EXPECT_EQ(harness.hangUps.back().cause, guard::HangUpCause::Scheduled);
        EXPECT_EQ(harness.ras.hungUp(), Handles{6});
    }
}

// The power-off is not: a machine resumed hours later must not go off under the user's hands.
TEST_P(MissedMinute, ThePowerOffIsNotCarriedOutButToldOnce) {
    watch->setShutdownSchedule({true, "10:30"});
    stepOver();
    // A third tick at the same clock time shows that the missed minute is not reported again.
    watch->tmrConn_Timer();
    const auto missed = std::count_if(harness.powerOffs.begin(), harness.powerOffs.end(),
                                      [](const guard::PowerOffReport& r) { return r.missed; });
    EXPECT_EQ(missed, GetParam().missed ? 1 : 0);
    if (GetParam().missed && missed == 1) {
        EXPECT_EQ(harness.power.count("ExitWindowsEx"), 0);
        EXPECT_EQ(harness.powerOffs.back().time, QStringLiteral("10:30"));
    }
}

// A minute is missed when the clock passes it going forward: from 10:29:50 to 10:31:05 skips
// 10:30, and from 22:00 to 11:00 the next day passes the next morning's 10:30. Stopping at 09:00
// or 10:29:59 has not reached it yet. Going back from 11:00 to 10:00 crosses 10:30 as well, but
// backwards, and does not count.
INSTANTIATE_TEST_SUITE_P(
    Steps, MissedMinute,
    ::testing::Values(
        MissedCase{"clock_step_over_the_minute",
                   {kDay, QTime(10, 29, 50)},
                   {kDay, QTime(10, 31, 5)},
                   true},
        MissedCase{
            "resume_the_next_morning", {kDay, QTime(22, 0)}, {kDay.addDays(1), QTime(11, 0)}, true},
        MissedCase{
            "resume_before_the_time", {kDay, QTime(22, 0)}, {kDay.addDays(1), QTime(9, 0)}, false},
        MissedCase{
            "the_minute_was_seen", {kDay, QTime(10, 30, 30)}, {kDay, QTime(10, 31, 40)}, false},
        MissedCase{
            "step_ends_before_the_minute", {kDay, QTime(9, 0)}, {kDay, QTime(10, 29, 59)}, false},
        MissedCase{"clock_set_back", {kDay, QTime(11, 0)}, {kDay, QTime(10, 0)}, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

}  // namespace
