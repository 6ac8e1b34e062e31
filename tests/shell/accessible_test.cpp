// SPDX-License-Identifier: MIT
// What a screen reader learns of the window: every control's role and Italian name, which tab's
// page is shown, and a press action on the labels that act as buttons, tabs and links.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <string>
#include <vector>

#include "doubles/backend_descriptions.h"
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
    form().cmdInfo_Click();
    for (QWidget* control : std::vector<QWidget*>{form().lblUrls, form().cmdExit}) {
        QAccessibleActionInterface* actions =
            QAccessible::queryAccessibleInterface(control)->actionInterface();
        ASSERT_NE(actions, nullptr);
        ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
    }

    // The press is done once the reader has its answer.
    EXPECT_TRUE(QTest::qWaitFor([this] { return harness.endProgramCalls == 1; }, 5000));
    ASSERT_EQ(harness.shell.executeCalls.size(), 1U);
    EXPECT_EQ(harness.shell.executeCalls[0].file, DIALSENTRY_WEB_PAGE);
    EXPECT_EQ(harness.endProgramCalls, 1);
}

// The reader that pressed "Esci" is answered first; the program ends a moment later, after the
// answer has had the time to leave, not inside the call that would otherwise never return.
TEST_F(Accessible, PressingExitAnswersBeforeTheProgramEnds) {
    QAccessible::queryAccessibleInterface(form().cmdExit)
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(harness.endProgramCalls, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(harness.endProgramCalls, 0);

    EXPECT_TRUE(QTest::qWaitFor([this] { return harness.endProgramCalls == 1; }, 5000));
}

// The top of the window's tree is a frame with the caption's words, which the application
// lists among its windows.
TEST_F(Accessible, TheWindowIsANamedFrame) {
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&form());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Quorvel - Dialsentry"));

    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    bool listed = false;
    for (int i = 0; i < application->childCount(); ++i) listed |= application->child(i) == window;
    EXPECT_TRUE(listed);
}

// (role, name) of `node`'s children, in the order a reader walks them.
std::vector<std::pair<QAccessible::Role, QString>> childrenOf(QAccessibleInterface* node) {
    std::vector<std::pair<QAccessible::Role, QString>> children;
    for (int i = 0; i < node->childCount(); ++i) {
        children.emplace_back(node->child(i)->role(), node->child(i)->text(QAccessible::Name));
        EXPECT_EQ(node->indexOfChild(node->child(i)), i);
        EXPECT_EQ(node->child(i)->parent(), node);
    }
    return children;
}

using Children = std::vector<std::pair<QAccessible::Role, QString>>;

// The title bar from left to right, then the tabs, then the pages; the pictures and lines that
// only decorate are not there.
TEST_F(Accessible, TheWindowListsItsControlsInTheScreensOrder) {
    EXPECT_EQ(childrenOf(QAccessible::queryAccessibleInterface(&form())),
              (Children{{QAccessible::StaticText, QStringLiteral("Quorvel - Dialsentry")},
                        {QAccessible::Button, QStringLiteral("Riduci a icona")},
                        {QAccessible::Button, QStringLiteral("Esci")},
                        {QAccessible::PageTab, QStringLiteral("Principale")},
                        {QAccessible::PageTab, QStringLiteral("Informazioni")},
                        {QAccessible::Pane, QStringLiteral("Informazioni")},
                        {QAccessible::Pane, QStringLiteral("Principale")}}));
}

// Row by row: each check box before the time field beside it, whose top lies a pixel higher.
TEST_F(Accessible, APageListsItsControlsInTheScreensOrder) {
    EXPECT_EQ(
        childrenOf(QAccessible::queryAccessibleInterface(form().pnlMain)),
        (Children{{QAccessible::StaticText, QStringLiteral("Connessioni autorizzate")},
                  {QAccessible::List, QStringLiteral("Connessioni autorizzate")},
                  {QAccessible::CheckBox, QStringLiteral("chiusura connessione alle ore")},
                  {QAccessible::EditableText, QStringLiteral("Ora della chiusura connessione")},
                  {QAccessible::CheckBox, QStringLiteral("spegnimento computer alle")},
                  {QAccessible::EditableText, QStringLiteral("Ora dello spegnimento computer")},
                  {QAccessible::StaticText, QStringLiteral("Nessuna connessione attiva")}}));
    // The tall disclaimer reaches down beside the links but is read before them.
    const Children info = childrenOf(QAccessible::queryAccessibleInterface(form().pnlInfo));
    ASSERT_EQ(info.size(), 8U);
    EXPECT_EQ(info[0].second, QStringLiteral("Informazioni"));
    EXPECT_EQ(info[1].second, QStringLiteral("Quorvel®  Dialsentry 2.0"));
    EXPECT_TRUE(info[3].second.startsWith(QStringLiteral("ATTENZIONE:")));
    EXPECT_EQ(info[4].second, QStringLiteral("Sito web di Quorvel"));
    EXPECT_EQ(info[5].second, QStringLiteral("Scrivi a " DIALSENTRY_CONTACT_MAIL));
    EXPECT_TRUE(info[7].second.startsWith(QStringLiteral("Elenco delle connessioni")));
}

// Nothing in the tree is a picture or a bare container that a reader would stop on to hear
// nothing.
TEST_F(Accessible, EveryNodeOfTheTreeHasANameOrSomethingToDo) {
    std::vector<QAccessibleInterface*> pending{QAccessible::queryAccessibleInterface(&form())};
    int seen = 0;
    while (!pending.empty()) {
        QAccessibleInterface* node = pending.back();
        pending.pop_back();
        ++seen;
        const QAccessible::Role role = node->role();
        if (role == QAccessible::Graphic || role == QAccessible::Client ||
            role == QAccessible::Pane || role == QAccessible::Window) {
            EXPECT_FALSE(node->text(QAccessible::Name).isEmpty())
                << "role " << role << " of " << node->object()->metaObject()->className();
        }
        // A list's rows and the parts of a field are Qt's own; their controls are named above.
        if (role == QAccessible::List || role == QAccessible::EditableText) continue;
        for (int i = 0; i < node->childCount(); ++i) pending.push_back(node->child(i));
    }
    EXPECT_GE(seen, 20);
}

struct DescribedState {
    const char* name;
    frmMain::Backend backend;
    bool hangUp;  // the only entry, a name with markup in it, is dialed while unauthorized
    QLabel* (*control)(frmMain&);
    const char* description;
};

void PrintTo(const DescribedState& state, std::ostream* out) {
    *out << state.name;
}

constexpr char kMarkupName[] = "Casa <b>x</b>  &amp; y";
constexpr char kNothingToGuard[] =
    "Nulla da controllare: NetworkManager non è attivo sul bus di sistema e /etc/ppp/peers non "
    "contiene connessioni.";

class Descriptions : public ::testing::TestWithParam<DescribedState> {};

// A screen reader reads the hover's words as written: no tags, no escapes, no no-break spaces.
TEST_P(Descriptions, AreThePlainTextOfTheHover) {
    FormHarness harness;
    harness.backend = GetParam().backend;
    if (GetParam().hangUp) harness.ras.entries = {kMarkupName};
    harness.load();
    if (GetParam().hangUp) {
        ASSERT_TRUE(QFile::remove(harness.appFile()));
        harness.ras.connections = {{1, kMarkupName}};
        harness.form->tmrConn_Timer();
    }

    QLabel* control = GetParam().control(*harness.form);
    ASSERT_FALSE(control->toolTip().isEmpty());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(control)->text(QAccessible::Description),
              QString::fromUtf8(GetParam().description));
}

INSTANTIATE_TEST_SUITE_P(
    Window, Descriptions,
    ::testing::Values(DescribedState{"NothingToGuard", doubles::pppdDescription(), false,
                                     [](frmMain& f) { return f.lblConn; }, kNothingToGuard},
                      DescribedState{"NothingToGuardInTheInformation", doubles::pppdDescription(),
                                     false, [](frmMain& f) { return f.lblGuard; }, kNothingToGuard},
                      DescribedState{"LastHangUp",
                                     {},
                                     true,
                                     [](frmMain& f) { return f.lblConn; },
                                     "Ultima interruzione: Casa <b>x</b>  &amp; y alle 10:30"}),
    [](const auto& test) { return std::string(test.param.name); });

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
