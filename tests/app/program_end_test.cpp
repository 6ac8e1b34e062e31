// SPDX-License-Identifier: MIT
#include "desktop/program_end.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <vector>

#include "doubles/form_harness.h"
#include "platform/window_handles.h"
#include "window/generale_tray.h"

namespace {

using record::LogRecord;

// The window on doubles, its program end recorded through ProgramEnd into `records`, the single
// instance holding its lock and socket in a runtime folder of the test's own; at the moment the
// program ends, what was recorded and what was left in that folder are noted.
class ProgramEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Generale::TrayActive = false;
        ASSERT_EQ(instance.claim(), desktop::SingleInstance::Claim::Taken);
        ASSERT_TRUE(instance.listen());
        ASSERT_TRUE(leftBehind());
        harness.onEndProgram = end.before([this] {
            endsSeen.push_back(records.size());
            leftAtEnd = leftBehind();
        });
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

    // The lock or the socket is there.
    bool leftBehind() const {
        return QFile::exists(runtime.filePath(QStringLiteral("dialsentry.lock"))) ||
               QFile::exists(runtime.filePath(QStringLiteral("dialsentry.socket")));
    }

    std::vector<LogRecord> records;
    record::EventLog log{[this](const LogRecord& record) { records.push_back(record); }};
    QTemporaryDir runtime;
    desktop::SingleInstance instance{desktop::RuntimeFolder(runtime.path())};
    bool leftAtEnd = true;
    app::ProgramEnd end{log, instance};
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
    EXPECT_FALSE(leftAtEnd) << "the lock or the socket outlived the program";
}

TEST_F(ProgramEndTest, ACloseOfTheWindowIsRecordedAsSuch) {
    harness.form->close();

    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(lastCause(), "window-closed");
    EXPECT_EQ(harness.endProgramCalls, 1);
    EXPECT_FALSE(leftAtEnd) << "the lock or the socket outlived the program";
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
    EXPECT_FALSE(leftAtEnd) << "the lock or the socket outlived the program";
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
    EXPECT_FALSE(leftAtEnd) << "the lock or the socket outlived the program";
}

}  // namespace
