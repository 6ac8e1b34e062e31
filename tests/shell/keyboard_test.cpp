// SPDX-License-Identifier: MIT
// The window without a mouse: Tab reaches every control of the panel in front, the window's
// buttons and the tabs; Enter and Space on a label that acts as a button, a tab or a link do
// what a click does; and only the keyboard's focus shows a mark, which leaves no trace.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "doubles/form_harness.h"

namespace {

using doubles::FormHarness;

// A loaded window, shown and active, with the guard's timer stopped so that nothing but the
// keys changes it.
class Keyboard : public ::testing::Test {
  protected:
    void SetUp() override {
        harness.onEndProgram = nullptr;
        harness.load();
        form().tmrConn->setInterval(0);
        form().show();
        form().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    }

    frmMain& form() { return *harness.form; }
    bool mainInFront() {
        return form().children().indexOf(form().pnlMain) >
               form().children().indexOf(form().pnlInfo);
    }
    // The controls Tab visits from `from` until it comes back there.
    std::vector<QWidget*> tabCycleFrom(QWidget* from) {
        from->setFocus(Qt::TabFocusReason);
        std::vector<QWidget*> visited;
        for (int step = 0; step < 20; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.push_back(QApplication::focusWidget());
            if (visited.back() == from) break;
        }
        return visited;
    }

    FormHarness harness;
};

TEST_F(Keyboard, TheWindowOpensWithTheFocusOnTheFirstControlOfTheMainPanel) {
    EXPECT_EQ(QApplication::focusWidget(), form().chkTime);
}

TEST_F(Keyboard, TabGoesThroughTheMainPanelThenTheButtonsAndTabs) {
    EXPECT_EQ(tabCycleFrom(form().chkTime),
              (std::vector<QWidget*>{form().lstConn, form().chkShut, form().cmdMinw, form().cmdExit,
                                     form().cmdMain, form().cmdInfo, form().chkTime}));
}

TEST_F(Keyboard, TheTimeFieldsJoinTheOrderOnceSwitchedOn) {
    form().chkTime->click();
    form().chkShut->click();

    EXPECT_EQ(tabCycleFrom(form().chkTime),
              (std::vector<QWidget*>{form().lstConn, form().txtTime, form().txtShut, form().chkShut,
                                     form().cmdMinw, form().cmdExit, form().cmdMain, form().cmdInfo,
                                     form().chkTime}));
}

TEST_F(Keyboard, OnTheInformationPanelTabReachesTheLinksAndNothingOfTheMainPanel) {
    form().cmdInfo->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form().cmdInfo, Qt::Key_Space);
    ASSERT_FALSE(mainInFront());

    EXPECT_EQ(tabCycleFrom(form().cmdInfo),
              (std::vector<QWidget*>{form().lblUrls, form().lblMail, form().cmdMinw, form().cmdExit,
                                     form().cmdMain, form().cmdInfo}));
}

TEST_F(Keyboard, ShiftTabGoesBack) {
    form().cmdMain->setFocus(Qt::TabFocusReason);

    QTest::keyClick(form().cmdMain, Qt::Key_Backtab);

    EXPECT_EQ(QApplication::focusWidget(), form().cmdExit);
}

struct KeyAction {
    const char* name;
    shell::LabelControl* frmMain::*control;
    std::function<bool(FormHarness&)> done;  // what a click on the control does
};

void PrintTo(const KeyAction& action, std::ostream* out) {
    *out << action.name;
}

bool executed(const FormHarness& harness, const char* target) {
    return harness.shell.executeCalls.size() == 1 && harness.shell.executeCalls[0].file == target;
}

const KeyAction kKeyActions[] = {
    {"InfoTab", &frmMain::cmdInfo,
     [](FormHarness& h) {
         return h.form->children().indexOf(h.form->pnlInfo) >
                h.form->children().indexOf(h.form->pnlMain);
     }},
    {"MainTab", &frmMain::cmdMain,
     [](FormHarness& h) {
         // Starts from the information panel: see KeyClicks::SetUp.
         return h.form->children().indexOf(h.form->pnlMain) >
                h.form->children().indexOf(h.form->pnlInfo);
     }},
    {"Minimise", &frmMain::cmdMinw,
     [](FormHarness& h) { return h.form->windowState().testFlag(Qt::WindowMinimized); }},
    {"Exit", &frmMain::cmdExit, [](FormHarness& h) { return h.endProgramCalls == 1; }},
    {"WebPage", &frmMain::lblUrls, [](FormHarness& h) { return executed(h, DIALSENTRY_WEB_PAGE); }},
    {"Mail", &frmMain::lblMail,
     [](FormHarness& h) { return executed(h, "mailto:" DIALSENTRY_CONTACT_MAIL); }},
};

class KeyClicks : public Keyboard,
                  public ::testing::WithParamInterface<std::tuple<KeyAction, Qt::Key>> {
  protected:
    void SetUp() override {
        Keyboard::SetUp();
        if (control() != form().cmdInfo) form().cmdInfo_Click();
        harness.shell.notifyAnswer = 0;  // minimised in the ordinary way, still there to look at
        control()->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), control());
    }
    shell::LabelControl* control() { return form().*(std::get<0>(GetParam()).control); }
    bool done() { return std::get<0>(GetParam()).done(harness); }
};

TEST_P(KeyClicks, ActAsAClickDoes) {
    ASSERT_FALSE(done());

    QTest::keyClick(control(), std::get<1>(GetParam()));

    EXPECT_TRUE(done());
}

TEST_P(KeyClicks, AHeldKeyClicksOnce) {
    QTest::keyPress(control(), std::get<1>(GetParam()));
    QKeyEvent repeat(QEvent::KeyPress, std::get<1>(GetParam()), Qt::NoModifier, QString(), true);
    QApplication::sendEvent(control(), &repeat);
    QTest::keyRelease(control(), std::get<1>(GetParam()));

    EXPECT_TRUE(done());  // a second click would have failed it: two calls, two end requests
    EXPECT_LE(harness.shell.executeCalls.size(), 1U);
    EXPECT_LE(harness.endProgramCalls, 1);
}

TEST_P(KeyClicks, OtherKeysDoNothing) {
    for (const Qt::Key key : {Qt::Key_A, Qt::Key_Escape, Qt::Key_Down, Qt::Key_Delete}) {
        QTest::keyClick(control(), key);
    }

    EXPECT_FALSE(done());
}

INSTANTIATE_TEST_SUITE_P(Controls, KeyClicks,
                         ::testing::Combine(::testing::ValuesIn(kKeyActions),
                                            ::testing::Values(Qt::Key_Space, Qt::Key_Return,
                                                              Qt::Key_Enter)),
                         [](const auto& test) {
                             const Qt::Key key = std::get<1>(test.param);
                             return std::string(std::get<0>(test.param).name) +
                                    (key == Qt::Key_Space    ? "Space"
                                     : key == Qt::Key_Return ? "Return"
                                                             : "Enter");
                         });

// The focus mark of each label that acts: drawn only while the keyboard holds the focus there,
// inside the control, and gone without a trace when the focus moves on.
class FocusMark : public Keyboard, public ::testing::WithParamInterface<KeyAction> {
  protected:
    shell::LabelControl* control() { return form().*(GetParam().control); }
    void bringItsPanelToTheFront() {
        if (control() == form().lblUrls || control() == form().lblMail) form().cmdInfo_Click();
    }
    QImage picture() { return form().grab().toImage(); }
    // The part of the window's picture that differs from `before`.
    QRect changedArea(const QImage& before, const QImage& after) {
        QRect changed;
        for (int y = 0; y < before.height(); ++y) {
            for (int x = 0; x < before.width(); ++x) {
                if (before.pixel(x, y) != after.pixel(x, y)) changed |= QRect(x, y, 1, 1);
            }
        }
        return changed;
    }
};

TEST_P(FocusMark, ShowsOnlyWhileTheKeyboardHoldsTheFocusThere) {
    bringItsPanelToTheFront();
    const QImage resting = picture();
    // The control before it in the order, from where Tab reaches it.
    QWidget* before = control()->previousInFocusChain();
    while (!before->isVisible() || before->focusPolicy() == Qt::NoFocus) {
        before = before->previousInFocusChain();
    }
    before->setFocus();
    const QImage beforeFocus = picture();

    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), control());
    const QImage focused = picture();
    QTest::keyClick(control(), Qt::Key_Tab);
    const QImage left = picture();

    const QRect mark = changedArea(beforeFocus, focused);
    ASSERT_FALSE(mark.isEmpty()) << "no focus mark";
    const QRect inControl(control()->mapTo(&form(), QPoint(0, 0)), control()->size());
    EXPECT_TRUE(inControl.contains(mark)) << "mark outside the control";
    EXPECT_TRUE(changedArea(resting, left).intersected(inControl).isEmpty())
        << "the control does not look as it did before it had the focus";
}

TEST_P(FocusMark, AMouseClickGivesNoFocusAndLeavesNoMark) {
    bringItsPanelToTheFront();
    if (control() == form().cmdExit || control() == form().cmdMinw) {
        harness.shell.notifyAnswer = 0;
    }
    if (QApplication::focusWidget() != nullptr) QApplication::focusWidget()->clearFocus();
    const QImage resting = picture();
    const QRect inControl(control()->mapTo(&form(), QPoint(0, 0)), control()->size());

    QTest::mouseClick(control(), Qt::LeftButton, {}, control()->rect().center());
    form().setWindowState(Qt::WindowNoState);

    EXPECT_NE(QApplication::focusWidget(), control());
    EXPECT_TRUE(changedArea(resting, picture()).intersected(inControl).isEmpty());
}

// A mouse user who brings the information panel to the front moves the focus out of the main
// panel, onto a link; no mark shows there, as no key was pressed.
TEST_F(Keyboard, FocusMovedWithoutTheKeyboardShowsNoMark) {
    ASSERT_EQ(QApplication::focusWidget(), form().chkTime);

    QTest::mouseClick(form().cmdInfo, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), form().lblUrls);
    const QImage withFocus = form().grab().toImage();
    form().lblUrls->clearFocus();

    EXPECT_EQ(withFocus, form().grab().toImage());
}

INSTANTIATE_TEST_SUITE_P(Controls, FocusMark, ::testing::ValuesIn(kKeyActions),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
