#include <gtest/gtest.h>

#include <QFile>

#include "doubles/form_harness.h"

namespace {

using doubles::FakeRemoteAccess;
using doubles::FormHarness;
using doubles::ProgramEnded;
using Kind = FakeRemoteAccess::Kind;
using Handles = std::vector<platform::RasHandle>;

const QString kInterrupted = QStringLiteral("CONNESSIONE INTERROTTA!");

// A window loaded with `isp` and `Office` in the phonebook, so Dialsentry.dat holds both.
class WatchTick : public ::testing::Test {
  protected:
    WatchTick() {
        harness.ras.entries = {"isp", "Office"};
        form = &harness.load();
        harness.ras.calls.clear();
    }

    void writeFile(const QByteArray& bytes) {
        QFile file(harness.appFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    FormHarness harness;
    frmMain* form = nullptr;
};

TEST_F(WatchTick, NoConnectionLeavesTheFileUnreadAndShowsNone) {
    form->lblConn->setText(QStringLiteral("Non sono presenti connessioni di Accesso Remoto."));
    form->tmrConn_Timer();
    EXPECT_EQ(form->lblConn->text(), QStringLiteral("Nessuna connessione attiva"));
    EXPECT_EQ(harness.ras.count(Kind::EnumConnections), 3u);
    EXPECT_EQ(harness.doEventsCalls, 0);
    EXPECT_EQ(harness.ras.count(Kind::HangUp), 0u);
}

TEST_F(WatchTick, AnAuthorizedConnectionIsShownAndLeftAlone) {
    harness.ras.connections = {{5, "Office"}};
    form->tmrConn_Timer();
    EXPECT_EQ(form->lblConn->text(), QStringLiteral("Connessione attiva: Office"));
    EXPECT_EQ(harness.ras.count(Kind::HangUp), 0u);
    // Three queries, then one per line, with events let run before each line.
    EXPECT_EQ(harness.ras.count(Kind::EnumConnections), 3u + 2u);
    EXPECT_EQ(harness.doEventsCalls, 2);
}

TEST_F(WatchTick, AnEntryAddedAfterStartIsHungUp) {
    harness.ras.entries.push_back("rogue");
    harness.ras.connections = {{9, "rogue"}};
    form->tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), Handles{9});
    EXPECT_EQ(form->lblConn->text(), kInterrupted);

    form->tmrConn_Timer();
    EXPECT_EQ(form->lblConn->text(), QStringLiteral("Nessuna connessione attiva"));
}

struct NameCase {
    const char* label;
    std::string active;
    bool authorized;
};
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.label;
}

class MatchingNames : public WatchTick, public ::testing::WithParamInterface<NameCase> {};

TEST_P(MatchingNames, OnlyAnExactLineAuthorizes) {
    harness.ras.connections = {{3, GetParam().active}};
    form->tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp().empty(), GetParam().authorized);
}

INSTANTIATE_TEST_SUITE_P(Names, MatchingNames,
                         ::testing::Values(NameCase{"exact", "isp", true},
                                           NameCase{"letter_case", "ISP", false},
                                           NameCase{"trailing_blank", "isp ", false},
                                           NameCase{"prefix", "is", false},
                                           NameCase{"other", "rogue", false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.label); });

TEST_F(WatchTick, OnlyTheFirstConnectionIsJudgedButAllAreHungUp) {
    harness.ras.connections = {{1, "isp"}, {2, "rogue"}};
    form->tmrConn_Timer();
    EXPECT_TRUE(harness.ras.hungUp().empty());

    harness.ras.connections = {{2, "rogue"}, {1, "isp"}};
    form->tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), (Handles{2, 1}));
}

TEST_F(WatchTick, ALineRemovedByHandTakesEffectAtTheNextTick) {
    harness.ras.connections = {{4, "Office"}};
    form->tmrConn_Timer();
    EXPECT_TRUE(harness.ras.hungUp().empty());

    writeFile("isp\r\n");
    form->tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), Handles{4});
    EXPECT_EQ(form->lblConn->text(), kInterrupted);
}

TEST_F(WatchTick, AnEmptyFileAuthorizesNothing) {
    writeFile("");
    harness.ras.connections = {{4, "isp"}};
    form->tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), Handles{4});
    EXPECT_EQ(form->lblConn->text(), kInterrupted);
}

TEST_F(WatchTick, AFileThatCannotBeOpenedFailsClosed) {
    ASSERT_TRUE(QFile::remove(harness.appFile()));
    harness.ras.connections = {{4, "isp"}};
    form->tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), Handles{4});
    EXPECT_EQ(form->lblConn->text(), kInterrupted);

    // A folder in its place is no better.
    ASSERT_TRUE(QDir().mkdir(harness.appFile()));
    harness.ras.connections = {{5, "isp"}};
    form->tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), (Handles{4, 5}));
}

TEST_F(WatchTick, TheLabelNamesTheSecondAnswer) {
    harness.ras.connections = {{1, "isp"}};
    int queries = 0;
    harness.ras.onEnumConnections = [&] {
        if (++queries == 2) harness.ras.connections = {{2, "Office"}};
    };
    form->tmrConn_Timer();
    EXPECT_EQ(form->lblConn->text(), QStringLiteral("Connessione attiva: Office"));
}

TEST_F(WatchTick, ATickThatComesDueDuringTheYieldIsDropped) {
    harness.ras.connections = {{4, "isp"}};
    harness.onDoEvents = [&] { form->tmrConn_Timer(); };
    form->tmrConn_Timer();
    EXPECT_EQ(harness.ras.count(Kind::EnumConnections), 3u + 2u);
    EXPECT_TRUE(harness.ras.hungUp().empty());

    // The guard is down again once the tick has ended.
    harness.onDoEvents = nullptr;
    form->tmrConn_Timer();
    EXPECT_EQ(harness.ras.count(Kind::EnumConnections), 2u * (3u + 2u));
}

TEST_F(WatchTick, ExitDuringTheYieldEndsTheRunAtOnce) {
    harness.ras.connections = {{4, "rogue"}};
    harness.onDoEvents = [&] { form->cmdExit_Click(); };
    EXPECT_THROW(form->tmrConn_Timer(), ProgramEnded);
    EXPECT_EQ(harness.ras.count(Kind::EnumConnections), 3u);
    EXPECT_EQ(harness.ras.count(Kind::HangUp), 0u);
}

struct ScheduleCase {
    const char* label;
    bool checked;
    QString field;
    QTime clock;
    bool acts;
};
void PrintTo(const ScheduleCase& c, std::ostream* out) {
    *out << c.label;
}

class Schedules : public WatchTick, public ::testing::WithParamInterface<ScheduleCase> {};

TEST_P(Schedules, TheDisconnectTimeHangsUpEverythingInItsMinute) {
    harness.ras.connections = {{6, "isp"}};
    form->chkTime->setChecked(GetParam().checked);
    form->txtTime->setText(GetParam().field);
    harness.clock.setTime(GetParam().clock);
    form->tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), GetParam().acts ? Handles{6} : Handles{});
    EXPECT_EQ(form->lblConn->text(), QStringLiteral("Connessione attiva: isp"));
}

TEST_P(Schedules, TheShutdownTimePowersOffInItsMinute) {
    form->chkShut->setChecked(GetParam().checked);
    form->txtShut->setText(GetParam().field);
    harness.clock.setTime(GetParam().clock);
    form->tmrConn_Timer();
    EXPECT_EQ(harness.power.count("ExitWindowsEx"), GetParam().acts ? 1 : 0);
    if (GetParam().acts) {
        EXPECT_EQ(harness.power.calls.back(), "ExitWindowsEx(flags=5 reserved=0)");
    }
}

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
    std::vector<int> shutdownsSeenByQueries;
    harness.ras.onEnumConnections = [&] {
        shutdownsSeenByQueries.push_back(harness.power.count("ExitWindowsEx"));
    };
    for (QCheckBox* box : {form->chkTime, form->chkShut}) box->setChecked(true);
    for (QLineEdit* field : {form->txtTime, form->txtShut}) field->setText("10:30");

    form->tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), Handles{6});
    EXPECT_EQ(harness.power.count("ExitWindowsEx"), 1);
    EXPECT_EQ(shutdownsSeenByQueries.back(), 0);  // ExitConn's query ran before the shutdown
}

}  // namespace
