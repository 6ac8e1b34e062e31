// SPDX-License-Identifier: MIT
#include "app/program_end.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QTest>
#include <csignal>
#include <vector>

#include "doubles/form_harness.h"
#include "platform/window_handles.h"
#include "shell/generale_tray.h"

namespace {

using record::LogRecord;

// The window on doubles, its program end recorded through ProgramEnd into `records`, with the
// fields of each end record noted at the moment the program ended.
class ProgramEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Generale::TrayActive = false;
        harness.onEndProgram = end.recordedBefore([this] { endsSeen.push_back(records.size()); });
        harness.create();
        end.watch(*harness.form, caught);
        harness.form->show();
    }
    void TearDown() override { Generale::TrayActive = false; }

    QByteArray lastCause() const {
        if (records.empty()) return {};
        for (const auto& [name, value] : records.back().fields) {
            if (name == "DIALSENTRY_CAUSE") return value.toUtf8();
        }
        return {};
    }

    std::vector<LogRecord> records;
    record::EventLog log{[this](const LogRecord& record) { records.push_back(record); }};
    app::ProgramEnd end{log};
    desktop::TerminationSignals caught;
    doubles::FormHarness harness;
    std::vector<std::size_t> endsSeen;  // how many records there were as the program ended
};

TEST_F(ProgramEndTest, TheExitButtonRecordsTheEndBeforeTheProgramEnds) {
    harness.form->cmdExit_Click();

    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].message, QStringLiteral("Dialsentry terminato: pulsante di uscita"));
    EXPECT_EQ(lastCause(), "exit-button");
    EXPECT_EQ(endsSeen, std::vector<std::size_t>{1});
}

TEST_F(ProgramEndTest, ACloseOfTheWindowIsRecordedAsSuch) {
    harness.form->close();

    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(lastCause(), "window-closed");
    EXPECT_EQ(harness.endProgramCalls, 1);
}

class EndingSignal : public ProgramEndTest, public ::testing::WithParamInterface<int> {};

// A signal ends the program as the exit button does: the same end, one record naming the signal.
TEST_P(EndingSignal, EndsTheProgramAsTheExitButtonDoes) {
    ASSERT_EQ(std::raise(GetParam()), 0);

    ASSERT_TRUE(QTest::qWaitFor([this] { return harness.endProgramCalls > 0; }, 5000));
    EXPECT_EQ(harness.endProgramCalls, 1);
    ASSERT_EQ(records.size(), 1U);
    const QString name = desktop::TerminationSignals::name(GetParam());
    EXPECT_EQ(records[0].message, QStringLiteral("Dialsentry terminato: segnale ") + name);
    EXPECT_EQ(lastCause(), "signal");
    EXPECT_EQ(endsSeen, std::vector<std::size_t>{1});
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& test) {
                             return desktop::TerminationSignals::name(test.param).toStdString();
                         });

// "Esci" on the icon is the exit button.
TEST_F(ProgramEndTest, ExitOnTheIconIsRecordedAsTheExitButton) {
    harness.form->cmdMinw_Click();
    ASSERT_TRUE(Generale::TrayActive);
    const auto window = platform::WindowHandles::instance().window(harness.form->hWnd());
    ASSERT_TRUE(window && window->exitProgram);

    window->exitProgram();

    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(lastCause(), "exit-button");
    EXPECT_EQ(harness.endProgramCalls, 1);
}

}  // namespace
