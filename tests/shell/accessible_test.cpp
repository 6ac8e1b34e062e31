// SPDX-License-Identifier: MIT
// What a screen reader learns of the window: every control's role and Italian name, which tab's
// page is shown, and a press action on the labels that act as buttons, tabs and links.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>
#include <string>

#include "doubles/form_harness.h"

namespace {

using doubles::FormHarness;

// Reads the main window through QAccessible, the layer that assistive tools use, and checks roles,
// names, states and actions. The fixture loads a form with one authorized entry, shows it and
// waits until it is exposed, because several states depend on real visibility. A table covers role
// and name control by control; the remaining tests switch pages through the click handlers or use
// the press action, then read the result from the accessible state or the harness's doubles. Each
// test has its own harness, so a page switch or a counted exit does not carry over.
class Accessible : public ::testing::Test {
  protected:
    void SetUp() override {
        // No handler is left for the end of the program; the press test reads endProgramCalls
        // instead.
        harness.onEndProgram = nullptr;
        harness.ras.entries = {"Casa"};
        harness.load();
        form().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
    }
    frmMain& form() { return *harness.form; }

    FormHarness harness;
};

// The table is built before any window exists, so it cannot hold widgets. Each row has a function
// that picks the control out of the running test's form.
struct Described {
    // Becomes the end of the test's name, as in Window/Controls.HaveTheirRoleAndItalianName/Exit,
    // so it must be unique and made of letters, digits and underscores.
    const char* name;
    QWidget* (*control)(frmMain&);
    QAccessible::Role role;
    // UTF-8 text; empty means that the control must have no name, as for the title bar.
    const char* accessibleName;
};

// Without this googletest would print the row as raw bytes, pointers included.
void PrintTo(const Described& described, std::ostream* out) {
    *out << described.name;
}

// Accessible already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in Test a second time.
class Controls : public Accessible, public ::testing::WithParamInterface<Described> {};

TEST_P(Controls, HaveTheirRoleAndItalianName) {
    // Qt caches the interface and owns it, so the test must not delete it.
    QAccessibleInterface* accessible =
        QAccessible::queryAccessibleInterface(GetParam().control(form()));

    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), GetParam().role);
    EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromUtf8(GetParam().accessibleName));
}

// The lambdas state QWidget* as their return type because one that returns a pointer to a derived
// class would not convert to the function pointer in Described. The status row expects the text
// for no connection, since the fixture lists an entry but connects nothing. The last argument
// turns each row's name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Window, Controls,
    ::testing::Values(Described{"Minimise", [](frmMain& f) -> QWidget* { return f.cmdMinw; },
                                QAccessible::Button, "Riduci a icona"},
                      Described{"Exit", [](frmMain& f) -> QWidget* { return f.cmdExit; },
                                QAccessible::Button, "Esci"},
                      Described{"MainTab", [](frmMain& f) -> QWidget* { return f.cmdMain; },
                                QAccessible::PageTab, "Principale"},
                      Described{"InfoTab", [](frmMain& f) -> QWidget* { return f.cmdInfo; },
                                QAccessible::PageTab, "Informazioni"},
                      Described{"WebPage", [](frmMain& f) -> QWidget* { return f.lblUrls; },
                                QAccessible::Link, "Sito web di Quorvel"},
                      Described{"Mail", [](frmMain& f) -> QWidget* { return f.lblMail; },
                                QAccessible::Link, "Scrivi a " DIALSENTRY_CONTACT_MAIL},
                      Described{"AuthorizedList", [](frmMain& f) -> QWidget* { return f.lstConn; },
                                QAccessible::List, "Connessioni autorizzate"},
                      Described{"HangUpTime", [](frmMain& f) -> QWidget* { return f.txtTime; },
                                QAccessible::EditableText, "Ora della chiusura connessione"},
                      Described{"PowerOffTime", [](frmMain& f) -> QWidget* { return f.txtShut; },
                                QAccessible::EditableText, "Ora dello spegnimento computer"},
                      Described{"HangUpSchedule", [](frmMain& f) -> QWidget* { return f.chkTime; },
                                QAccessible::CheckBox, "chiusura connessione alle ore"},
                      Described{"PowerOffSchedule",
                                [](frmMain& f) -> QWidget* { return f.chkShut; },
                                QAccessible::CheckBox, "spegnimento computer alle"},
                      Described{"Status", [](frmMain& f) -> QWidget* { return f.lblConn; },
                                QAccessible::StaticText, "Nessuna connessione attiva"},
                      Described{"Title", [](frmMain& f) -> QWidget* { return f.lblName; },
                                QAccessible::StaticText, "Quorvel - Dialsentry"},
                      Described{"TitleBar", [](frmMain& f) -> QWidget* { return f.cmdMove; },
                                QAccessible::Graphic, ""}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Accessible, TheTabOfThePageShownIsSelected) {
    // Both interfaces stay valid over the page switch, as the widgets remain the same; state() is
    // asked again each time and gives the current values.
    QAccessibleInterface* mainTab = QAccessible::queryAccessibleInterface(form().cmdMain);
    QAccessibleInterface* infoTab = QAccessible::queryAccessibleInterface(form().cmdInfo);
    // A selected flag means something only on an item that can be selected, so this is settled
    // first.
    ASSERT_TRUE(mainTab->state().selectable && infoTab->state().selectable);
    EXPECT_TRUE(mainTab->state().selected);
    EXPECT_FALSE(infoTab->state().selected);

    form().cmdInfo_Click();

    EXPECT_FALSE(mainTab->state().selected);
    EXPECT_TRUE(infoTab->state().selected);
}

TEST_F(Accessible, TheControlsOfThePageBehindAreHidden) {
    form().cmdInfo_Click();
    // One control stands for each page: chkTime for the main page and lblUrls for the information
    // page. Both widgets exist throughout, and only their visibility changes.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(form().chkTime)->state().invisible);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(form().lblUrls)->state().invisible);

    // The way back is checked too, as a switch that only hides would pass the first half.
    form().cmdMain_Click();
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(form().chkTime)->state().invisible);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(form().lblUrls)->state().invisible);
}

TEST_F(Accessible, LinksTellWhereTheyLead) {
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form().lblUrls)->text(QAccessible::Description),
              QStringLiteral(DIALSENTRY_WEB_PAGE));
    // The name speaks of writing to the address, while the description carries the full target
    // with its mailto: scheme.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form().lblMail)->text(QAccessible::Description),
              QStringLiteral("mailto:" DIALSENTRY_CONTACT_MAIL));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(form().lblUrls)->state().linked);
}

TEST_F(Accessible, PressingAButtonOrLinkClicksIt) {
    // The web link is on the information page and is hidden until that page is opened.
    form().cmdInfo_Click();
    for (QWidget* control : std::vector<QWidget*>{form().lblUrls, form().cmdExit}) {
        QAccessibleActionInterface* actions =
            QAccessible::queryAccessibleInterface(control)->actionInterface();
        ASSERT_NE(actions, nullptr);
        // Checked before doAction(), which returns nothing and so could not tell that the action
        // is missing.
        ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
    }

    // Two presses but one launch: the link goes to the shell, while the exit button must show up
    // in the end-of-program count alone.
    ASSERT_EQ(harness.shell.executeCalls.size(), 1U);
    EXPECT_EQ(harness.shell.executeCalls[0].file, DIALSENTRY_WEB_PAGE);
    EXPECT_EQ(harness.endProgramCalls, 1);
}

TEST_F(Accessible, PicturesOfferNothingToPress) {
    for (QWidget* control : std::vector<QWidget*>{form().cmdMove, form().Image3, form().imgName}) {
        QAccessibleActionInterface* actions =
            QAccessible::queryAccessibleInterface(control)->actionInterface();
        // The interface itself must be there; what has to be missing is the press action, so that
        // a picture is not announced as something to click.
        ASSERT_NE(actions, nullptr);
        EXPECT_FALSE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }
}

TEST_F(Accessible, TheControlsThatActCanTakeTheFocus) {
    // Six labels that act as buttons, tabs or links; without focus a keyboard user could not reach
    // them.
    for (QWidget* control : std::vector<QWidget*>{form().cmdMinw, form().cmdExit, form().cmdMain,
                                                  form().cmdInfo, form().lblUrls, form().lblMail}) {
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(control)->state().focusable)
            << control->accessibleName().toStdString();
    }
    // The title bar is the counterexample: it has no press action, and a stop there would lead
    // nowhere.
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(form().cmdMove)->state().focusable);
}

}  // namespace
