// SPDX-License-Identifier: MIT
// From the window to logind: the watch tick at the shutdown minute, with chkShut checked, asks
// the logind mock on the private bus for exactly one forced power-off; unchecked, it asks nothing.

#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "doubles/fake_cursor.h"
#include "doubles/fake_remote_access.h"
#include "doubles/fake_shell.h"
#include "logind_mock_test.h"
#include "platform/linux/logind_power.h"
#include "platform/standard_forms_runtime.h"
#include "window/frm_main.h"
#include "window/own_guard.h"

namespace {

class ScheduledShutdown : public LogindMockTest {
  protected:
    void SetUp() override {
        LogindMockTest::SetUp();
        if (HasFatalFailure()) return;
        platform::FormsRuntime runtime = platform::standardFormsRuntime();
        runtime.msgBox = [this](const QString& prompt) { messages << prompt; };
        runtime.now = [this] { return clock; };
        runtime.endProgram = [] { FAIL() << "the program ended"; };
        guard = std::make_unique<shell::OwnGuard>(ras, power, runtime);
        form = std::make_unique<frmMain>(frmMain::Services{*guard, shell, cursor, runtime});
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // The user checks chkShut and types the time.
    void schedule(const QString& typed) {
        QTest::mouseClick(form->chkShut, Qt::LeftButton);
        QTest::keyClicks(form->txtShut, typed);
    }

    doubles::FakeRemoteAccess ras;  // no connection is active
    // The program's backend, on the (private) system bus.
    platform::linux_backend::LogindPower power;
    doubles::FakeShell shell;
    doubles::FakeCursor cursor;
    QDateTime clock{QDate(2026, 12, 15), QTime(22, 45, 10)};
    QStringList messages;
    std::unique_ptr<shell::OwnGuard> guard;
    std::unique_ptr<frmMain> form;
};

TEST_F(ScheduledShutdown, OneTickInTheMinuteMakesOnePowerOff) {
    schedule(QStringLiteral("22.45"));
    ASSERT_EQ(form->txtShut->text(), QStringLiteral("22:45"));
    form->tmrConn_Timer();
    // Forced: other programs' inhibitors do not stop it where logind allows that.
    EXPECT_EQ(powerOffs(), QStringList{QStringLiteral("PowerOffWithFlags(0)")});

    clock = clock.addSecs(49);  // 22:45:59, the same minute: every tick asks again
    form->tmrConn_Timer();
    EXPECT_EQ(powerOffs().size(), 2);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ScheduledShutdown, UncheckedOrAnotherMinuteAsksNothing) {
    schedule(QStringLiteral("22:46"));
    form->tmrConn_Timer();  // 22:45
    EXPECT_EQ(powerOffs().size(), 0);

    QTest::mouseClick(form->chkShut, Qt::LeftButton);  // unchecked, text kept
    ASSERT_FALSE(form->chkShut->isChecked());
    clock = clock.addSecs(60);  // 22:46, the field's minute
    form->tmrConn_Timer();
    EXPECT_EQ(powerOffs().size(), 0);

    schedule(QStringLiteral("9:5"));  // checked again with a one-digit time, read as 09:05
    clock.setTime(QTime(9, 5, 30));
    form->tmrConn_Timer();
    EXPECT_EQ(powerOffs().size(), 1);
}

}  // namespace
