// SPDX-License-Identifier: MIT
#include "window/window_showing.h"

#include <gtest/gtest.h>

#include <QTest>

#include "doubles/form_harness.h"
#include "window/generale_tray.h"

namespace {

using doubles::FormHarness;

// A loaded window on doubles, not yet shown, with the module's state as at start of a run.
class WindowShowing : public ::testing::Test {
  protected:
    // The window is placed before it is first shown, so that tests can check that (120, 80)
    // survives hiding and restoring.
    void SetUp() override {
        Generale::TrayActive = false;
        Generale::TrayData = {};
        harness.load();
        form().move(120, 80);
    }
    void TearDown() override { Generale::TrayActive = false; }

    frmMain& form() { return *harness.form; }
    // Reduces the recorded calls to their message numbers in order, so one comparison checks kind,
    // count and sequence.
    std::vector<std::uint32_t> notifyMessages() const {
        std::vector<std::uint32_t> messages;
        for (const auto& call : harness.shell.notifyCalls) messages.push_back(call.message);
        return messages;
    }

    FormHarness harness;
};

TEST_F(WindowShowing, AnOrdinaryStartShowsTheWindow) {
    shell::showAtStart(form(), false);

    EXPECT_TRUE(form().isVisible());
    EXPECT_TRUE(notifyMessages().empty());
    EXPECT_FALSE(Generale::TrayActive);
}

// The icon takes the place of the window: exactly one add is sent and the window is not visible
// afterwards.
TEST_F(WindowShowing, AHiddenStartPutsOnlyTheIconOnScreen) {
    shell::showAtStart(form(), true);

    EXPECT_FALSE(form().isVisible());
    EXPECT_EQ(notifyMessages(), std::vector<std::uint32_t>{platform::kNimAdd});
    EXPECT_TRUE(Generale::TrayActive);
}

// Without a tray nothing would lead back to a hidden window.
TEST_F(WindowShowing, AHiddenStartWithoutATrayShowsTheWindowAsUsual) {
    // The shell refuses the icon. Unlike minimising by the button, which leaves the window
    // minimised in that case, a start must end with it open.
    harness.shell.notifyAnswer = 0;

    shell::showAtStart(form(), true);

    EXPECT_TRUE(form().isVisible());
    EXPECT_FALSE(form().windowState().testFlag(Qt::WindowMinimized));
    EXPECT_FALSE(Generale::TrayActive);
}

TEST_F(WindowShowing, AfterAHiddenStartTheIconBringsTheWindowBackWhereItWasPut) {
    shell::showAtStart(form(), true);

    // 7695 is 513 * 15, the left press report of the icon. The window has never been visible here,
    // so its place can only come from the move made before the start.
    form().Form_MouseMove(0, 0, 7695.0F, 0);

    EXPECT_TRUE(form().isVisible());
    EXPECT_EQ(form().pos(), QPoint(120, 80));
    EXPECT_EQ(notifyMessages(),
              (std::vector<std::uint32_t>{platform::kNimAdd, platform::kNimDelete}));
}

TEST_F(WindowShowing, BringingToFrontFromBehindTheIconIsALeftPressOnIt) {
    shell::showAtStart(form(), false);
    form().cmdMinw_Click();
    ASSERT_FALSE(form().isVisible());
    // Drops the add made by minimising, so the delete expected below is the only call left.
    harness.shell.notifyCalls.clear();

    shell::bringToFront(form());

    EXPECT_TRUE(form().isVisible());
    EXPECT_EQ(form().windowState(), Qt::WindowNoState);
    EXPECT_EQ(notifyMessages(), std::vector<std::uint32_t>{platform::kNimDelete});
    EXPECT_FALSE(Generale::TrayActive);
}

// With the icon refused, the flag is false and the window is visible but minimised, so bringing it
// to front has to clear the minimised state without relying on an icon.
TEST_F(WindowShowing, BringingToFrontRestoresAWindowMinimisedWithoutATray) {
    harness.shell.notifyAnswer = 0;
    shell::showAtStart(form(), false);
    form().cmdMinw_Click();
    ASSERT_TRUE(form().windowState().testFlag(Qt::WindowMinimized));

    shell::bringToFront(form());

    EXPECT_TRUE(form().isVisible());
    EXPECT_FALSE(form().windowState().testFlag(Qt::WindowMinimized));
}

// The open panel shows that the window is not reset. childAt gives the innermost widget at the
// panel's centre, so the panel itself or one of its descendants is accepted.
TEST_F(WindowShowing, BringingToFrontAShownWindowKeepsItAsItIs) {
    shell::showAtStart(form(), false);
    form().cmdInfo_Click();

    shell::bringToFront(form());

    EXPECT_TRUE(form().isVisible());
    EXPECT_EQ(form().pos(), QPoint(120, 80));
    EXPECT_TRUE(notifyMessages().empty());
    const QWidget* seen = form().childAt(form().pnlInfo->geometry().center());
    EXPECT_TRUE(seen == form().pnlInfo || form().pnlInfo->isAncestorOf(seen));
}

}  // namespace
