// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QTest>
#include <QTextDocument>
#include <string>
#include <vector>

#include "doubles/backend_descriptions.h"
#include "doubles/form_harness.h"
#include "window/pictures.h"
#include "window/twips.h"

namespace {

using doubles::FakeShell;
using doubles::FormHarness;

// Checks the information panel: where its controls lie, what they say, what a click on them does,
// and how its two bottom lines tell which backend guards the connections and where the list is
// kept. The tests of the designed controls create the form without loading it. Those of the two
// bottom lines set the backend, entries or folders in the harness first and then load, since the
// lines are filled from these values. Clicks reach a fake shell that records each request, so
// nothing is really opened.
class InfoPanel : public ::testing::Test {
  protected:
    void SetUp() override { harness.create(); }
    frmMain& form() { return *harness.form; }

    FormHarness harness;
};

TEST_F(InfoPanel, EveryChildHasItsPlaceAndSizeInTwips) {
    const std::vector<std::pair<QWidget*, QRect>> places = {
        {form().Label8, {0, 0, 1335, 375}},        {form().imgLogo, {120, 480, 540, 540}},
        {form().lblTitle, {840, 480, 3885, 360}},  {form().lblVersion, {840, 840, 3885, 225}},
        {form().lblInfo, {120, 1440, 4605, 1770}}, {form().lblUrls, {0, 2760, 1815, 255}},
        {form().lblMail, {2880, 2760, 1815, 255}}, {form().lblGuard, {120, 3030, 4605, 225}},
        {form().lblList, {120, 3255, 4605, 225}},
    };
    for (const auto& [control, twips] : places) {
        SCOPED_TRACE(control->metaObject()->className());
        // Positions are relative to the parent, so the numbers mean nothing unless the parent is
        // the information panel.
        EXPECT_EQ(control->parentWidget(), form().pnlInfo);
        // Both measures are checked: the twips that the control keeps and the pixels that Qt
        // really uses.
        EXPECT_EQ(shell::twipsGeometry(control), twips);
        EXPECT_EQ(control->geometry(), shell::twipsToPixels(twips));
    }
}

TEST_F(InfoPanel, ChildrenLieFrontToBackInTheirOrder) {
    // The disclaimer has to be at the very back, because its box covers the place of both links.
    const std::vector<QObject*> backToFront = {form().lblInfo,    form().lblMail,  form().lblUrls,
                                               form().Label8,     form().imgLogo,  form().lblTitle,
                                               form().lblVersion, form().lblGuard, form().lblList};
    std::vector<QObject*> stacking;
    for (QObject* child : form().pnlInfo->children()) {
        // children() may also list objects that are not widgets, and these have no place in the
        // stacking.
        if (child->isWidgetType()) stacking.push_back(child);
    }
    EXPECT_EQ(stacking, backToFront);
    // The links lie over the disclaimer's rectangle and take the clicks there.
    const QRect linkOverDisclaimer = form().lblUrls->geometry();
    // Makes sure that the two really overlap, as otherwise the next check would prove nothing. The
    // link spans 2760 to 3015 twips from the top, inside the disclaimer's 1440 to 3210.
    ASSERT_TRUE(form().lblInfo->geometry().contains(linkOverDisclaimer.center()));
    EXPECT_EQ(form().pnlInfo->childAt(linkOverDisclaimer.center()), form().lblUrls);
    EXPECT_EQ(form().pnlInfo->childAt(form().lblMail->geometry().center()), form().lblMail);
}

TEST_F(InfoPanel, ShowsTheTitleTheDisclaimerAndTheContactMail) {
    EXPECT_EQ(form().Label8->text(), QStringLiteral("Informazioni"));
    EXPECT_EQ(form().lblTitle->text(), QStringLiteral("Quorvel®  Dialsentry 2.0"));
    // The version text itself is left open, so a new version does not break the test; it has to be
    // there and stay on one line.
    EXPECT_FALSE(form().lblVersion->text().isEmpty());
    EXPECT_FALSE(form().lblVersion->text().contains(QLatin1Char('\n')));
    EXPECT_EQ(form().lblInfo->text(),
              QStringLiteral("ATTENZIONE: Quorvel non si assume alcuna responsabilità per danni "
                             "materiali o morali a cose o persone arrecati a se stessi o a terzi "
                             "per utilizzo improprio del presente software da parte "
                             "dell'utente."));
    EXPECT_TRUE(form().lblInfo->wordWrap());
    EXPECT_EQ(form().lblUrls->text(), QStringLiteral("Quorvel"));
    EXPECT_EQ(form().lblMail->text(), QStringLiteral(DIALSENTRY_CONTACT_MAIL));
}

TEST_F(InfoPanel, TheLogoIsTheProgramIconAtNaturalSize) {
    const QPixmap logo = form().imgLogo->pixmap();
    EXPECT_EQ(logo.size(), QSize(32, 32));
    // Compared as images because pixmaps have no comparison of their contents.
    EXPECT_EQ(logo.toImage(),
              QPixmap(QString::fromLatin1(shell::pictures::kProgramIcon)).toImage());
    // The control is 540 twips, or 36 pixels, wide and the icon 32, so scaling would blur it.
    EXPECT_FALSE(form().imgLogo->hasScaledContents());
    EXPECT_EQ(form().imgLogo->frameShape(), QFrame::Panel);
}

TEST_F(InfoPanel, LinksAreUnderlinedBlueWithTheHandPointer) {
    for (QLabel* link :
         {static_cast<QLabel*>(form().lblUrls), static_cast<QLabel*>(form().lblMail)}) {
        SCOPED_TRACE(link->text().toStdString());
        EXPECT_TRUE(link->font().underline());
        EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        EXPECT_EQ(link->alignment(), Qt::AlignHCenter | Qt::AlignTop);
        EXPECT_EQ(link->cursor().shape(), Qt::BitmapCursor);
        // The hot spot decides which pixel of the hand counts as the pointer; a wrong one would
        // make clicks land beside the fingertip.
        EXPECT_EQ(link->cursor().hotSpot(),
                  QPoint(shell::pictures::kHandHotspotX, shell::pictures::kHandHotspotY));
    }
}

TEST_F(InfoPanel, ClicksOutsideTheLinksDoNothing) {
    form().show();
    form().cmdInfo_Click();
    for (QWidget* control : std::vector<QWidget*>{form().Label8, form().imgLogo, form().lblTitle,
                                                  form().lblVersion, form().lblInfo}) {
        // The links lie over the lower part of lblInfo, 88 pixels below its top, so a click near
        // the corner stays clear of them.
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(2, 2));
    }
    EXPECT_TRUE(harness.shell.executeCalls.empty());
}

// One link and what it must open. The label is named by a pointer to member because the cases are
// listed before a form exists; the test applies it to its own form.
struct LinkCase {
    const char* name;
    shell::LabelControl* frmMain::*link;
    const char* target;
};

// Takes the form and harness from InfoPanel and adds the link case as a parameter.
class Links : public InfoPanel, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(Links, AClickHandsTheTargetToTheShellAndChangesNothing) {
    form().show();
    form().cmdInfo_Click();
    const QPoint place = form().pos();
    shell::LabelControl* link = form().*(GetParam().link);

    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    harness.shell.executeAnswer = 2;  // no program for it: still no message, no change
    // Near the corner and not on the text: the whole label answers to the click, not just its
    // letters.
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(1, 1));

    // Each click makes exactly one request, and the failed answer to the second causes no further
    // try.
    ASSERT_EQ(harness.shell.executeCalls.size(), 2U);
    for (const FakeShell::ExecuteCall& call : harness.shell.executeCalls) {
        EXPECT_EQ(call.owner, 0U);
        EXPECT_EQ(call.operation, "open");
        EXPECT_EQ(call.file, GetParam().target);
        // Absent is not the same as an empty string: the shell is given no parameters and no
        // directory at all.
        EXPECT_EQ(call.parameters, std::nullopt);
        EXPECT_EQ(call.directory, std::nullopt);
        EXPECT_EQ(call.showCommand, 1);
    }
    EXPECT_TRUE(harness.messages.isEmpty());
    EXPECT_EQ(form().pos(), place);
    EXPECT_TRUE(form().isVisible());
    EXPECT_TRUE(harness.shell.notifyCalls.empty());
}

// The mail target is joined from two literals at compile time, so it follows the address the
// program is built with.
INSTANTIATE_TEST_SUITE_P(
    Targets, Links,
    ::testing::Values(LinkCase{"WebPage", &frmMain::lblUrls, DIALSENTRY_WEB_PAGE},
                      LinkCase{"Mail", &frmMain::lblMail, "mailto:" DIALSENTRY_CONTACT_MAIL}),
    [](const auto& test) { return std::string(test.param.name); });

// The two lines of what guards fit under the links, inside the panel, and cover nothing.
TEST_F(InfoPanel, TheLinesOfWhatGuardsCoverNoDesignedControl) {
    // The panel's rectangle in its own coordinates, the same ones that its children's geometry
    // uses.
    const QRect panel = form().pnlInfo->rect();
    for (const QWidget* line : {form().lblGuard, form().lblList}) {
        // The links end at 3015 twips and the first line starts at 3030; the second runs from 3255
        // to 3480, inside the panel's 3495.
        EXPECT_TRUE(panel.contains(line->geometry()));
        for (const QObject* child : form().pnlInfo->children()) {
            const auto* other = qobject_cast<const QWidget*>(child);
            // The disclaimer's box reaches 3210 twips and does overlap the first line, so it is
            // left out here and its text is measured below instead.
            if (other == nullptr || other == line || other == form().lblInfo) continue;
            if (other == form().lblGuard || other == form().lblList) continue;
            EXPECT_FALSE(line->geometry().intersects(other->geometry()))
                << other->metaObject()->className();
        }
    }
    // The disclaimer's box reaches down past the links, but its text ends well above them.
    const QRect disclaimerText = form().lblInfo->fontMetrics().boundingRect(
        form().lblInfo->contentsRect(), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
        form().lblInfo->text());
    EXPECT_LT(form().lblInfo->mapTo(form().pnlInfo, disclaimerText.bottomLeft()).y(),
              form().lblGuard->y());
}

// A backend with its phonebook entries, and what the first line must then say.
struct Guarding {
    const char* name;
    frmMain::Backend backend;
    std::vector<std::string> entries;
    const char* line;  // whole
    const char* why;   // the hover text of a line that is not cut
};

// Does not build on InfoPanel, because the backend and entries must be in the harness before the
// form is loaded, and each case brings its own.
class WhatGuards : public ::testing::TestWithParam<Guarding> {};

TEST_P(WhatGuards, TheFirstLineNamesTheBackendAndItsFolder) {
    FormHarness harness;
    harness.backend = GetParam().backend;
    harness.ras.entries = GetParam().entries;

    const frmMain& form = harness.load();

    // The accessible name keeps the whole text even when the visible line is cut, so it is the one
    // to compare.
    EXPECT_EQ(form.lblGuard->accessibleName(), QString::fromUtf8(GetParam().line));
    EXPECT_EQ(form.lblGuard->textFormat(), Qt::PlainText);
    QTextDocument hover;
    // The hover text is HTML; reading it through a document gives what the user sees, so a name
    // with tags in it must come out as plain characters.
    hover.setHtml(form.lblGuard->toolTip());
    // When the visible text equals the accessible name nothing was cut, and the hover text is then
    // free to hold the explanation, if there is one.
    if (form.lblGuard->text() == form.lblGuard->accessibleName()) {
        EXPECT_EQ(hover.toPlainText(), QString::fromUtf8(GetParam().why));
    } else {  // too long for the panel: cut, and whole in the hover text
        EXPECT_EQ(hover.toPlainText(), QString::fromUtf8(GetParam().line));
    }
}

const frmMain::Backend kNetworkManager = doubles::networkManagerDescription();
const frmMain::Backend kPppd = doubles::pppdDescription();

INSTANTIATE_TEST_SUITE_P(
    Backends, WhatGuards,
    ::testing::Values(
        Guarding{"NetworkManager", kNetworkManager, {"Casa"}, "Accesso Remoto: NetworkManager", ""},
        // NetworkManager guards with no profile as well: a profile made later is refused.
        Guarding{"NetworkManagerWithoutProfiles",
                 kNetworkManager,
                 {},
                 "Accesso Remoto: NetworkManager",
                 ""},
        Guarding{
            "Pppd", kPppd, {"Casa"}, "Accesso Remoto: pppd, connessioni in /etc/ppp/peers", ""},
        Guarding{"NoneFound",
                 kPppd,
                 {},
                 "Accesso Remoto: nessuno trovato",
                 "Nulla da controllare: NetworkManager non è attivo sul bus di sistema e "
                 "/etc/ppp/peers non contiene connessioni."},
        // ModemManager beside pppd guards all the same with no peer: it is named, not "nessuno
        // trovato".
        Guarding{"PppdAndModemManager",
                 {QStringLiteral("pppd e ModemManager"),
                  QStringLiteral("connessioni in /etc/ppp/peers"),
                  {}},
                 {},
                 "Accesso Remoto: pppd e ModemManager, connessioni in /etc/ppp/peers",
                 ""},
        Guarding{"OddFolderName",
                 doubles::pppdDescription(QStringLiteral("/tmp/<b>x</b>\nFinto: sì")),
                 {"Casa"},
                 "Accesso Remoto: pppd, connessioni in /tmp/<b>x</b>\\u000aFinto: sì",
                 ""}),
    [](const auto& test) { return std::string(test.param.name); });

// Fixture for the line that names the file of the authorized list. The folders and backend are set
// before the load, and the harness member keeps the returned form alive for the test.
class AuthorizedFileLine : public ::testing::Test {
  protected:
    // The list goes to the user's data folder, given here, as the program's folder is not safe.
    const frmMain& loadWithDataFolder(const QString& folder) {
        harness.appPath = QStringLiteral("/nonexistent");
        harness.userDataPath = folder;
        harness.backend = kPppd;
        return harness.load();
    }
    FormHarness harness;
};

TEST_F(AuthorizedFileLine, NamesTheFileOfTheList) {
    const frmMain& form = loadWithDataFolder(QStringLiteral("/home/anna/.local/share/Q"));

    // The visible line uses a short label to save room, while the accessible name spells out what
    // the list is.
    EXPECT_EQ(form.lblList->text(),
              QStringLiteral("Elenco: /home/anna/.local/share/Q/Dialsentry.dat"));
    // A path that fits needs no hover text, so an empty one also shows that nothing was cut.
    EXPECT_TRUE(form.lblList->toolTip().isEmpty());
    EXPECT_EQ(form.lblList->accessibleName(),
              QStringLiteral("Elenco delle connessioni autorizzate: "
                             "/home/anna/.local/share/Q/Dialsentry.dat"));
}

TEST_F(AuthorizedFileLine, ALongPathIsCutInTheMiddleAndKeptWholeInTheHoverText) {
    // The 120 letters make the path far wider than the line's 4605 twips, or 307 pixels, whatever
    // the exact font width.
    const QString folder =
        QStringLiteral("/home/anna/") + QString(120, u'x') + QStringLiteral("/Q");
    const frmMain& form = loadWithDataFolder(folder);

    const QString shown = form.lblList->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Elenco: /home/")));
    // The cut falls in the middle so that the start of the path and the file name both stay
    // readable.
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/Dialsentry.dat")));
    // U+2026 is the ellipsis that stands for the part left out.
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    // Measured with the ellipsis included, since that is the text that has to fit.
    EXPECT_LE(form.lblList->fontMetrics().horizontalAdvance(shown), form.lblList->width());
    QTextDocument hover;
    hover.setHtml(form.lblList->toolTip());
    EXPECT_EQ(hover.toPlainText(), QStringLiteral("Elenco: %1/Dialsentry.dat").arg(folder));
}

TEST_F(AuthorizedFileLine, AFolderNameCannotBreakTheLineOrBeReadAsMarkup) {
    // The folder holds a tag, a line break and U+202E, which would make the characters after it
    // run from right to left on screen.
    const frmMain& form = loadWithDataFolder(QStringLiteral("/tmp/<img src=x>\n\u202eevil"));

    EXPECT_EQ(form.lblList->textFormat(), Qt::PlainText);
    // The doubled backslashes stand for real ones: both control characters must show as six
    // visible characters each, while the tag stays as typed because the label is plain text.
    EXPECT_EQ(form.lblList->text(),
              QStringLiteral("Elenco: /tmp/<img src=x>\\u000a\\u202eevil/Dialsentry.dat"));
}

}  // namespace
