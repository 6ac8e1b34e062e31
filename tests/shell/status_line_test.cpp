// SPDX-License-Identifier: MIT
// What the window shows of the guard: the status line, its hover text, the list of authorized
// connections and the start's message, always as plain text and never holding the guard up.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolTip>
#include <ostream>
#include <string>

#include "doubles/backend_descriptions.h"
#include "doubles/form_harness.h"
#include "platform/standard_forms_runtime.h"
#include "support/deadline.h"

namespace {

using doubles::FormHarness;

// Showing a name must never block.
using support::Deadline;

// A connection name that, read as markup, would load a picture from a FIFO that no one writes:
// the window's thread would block there, and the guard with it.
class MarkupName : public ::testing::Test {
  protected:
    MarkupName() {
        EXPECT_EQ(::mkfifo(QFile::encodeName(fifo()).constData(), 0600), 0);
        harness.ras.entries = {name.toStdString()};
        harness.load();
    }

    QString fifo() const { return folder.filePath(QStringLiteral("picture")); }

    QTemporaryDir folder;
    const QString name = QStringLiteral("Casa <img src=\"%1\"> <b>x</b>").arg(fifo());
    FormHarness harness;
};

TEST_F(MarkupName, IsShownLiterallyInTheStatusLineAndTheList) {
    const Deadline deadline;
    frmMain& form = *harness.form;
    harness.ras.connections = {{1, name.toStdString()}};
    form.tmrConn_Timer();
    form.lblConn->grab();
    form.lstConn->grab();
    EXPECT_EQ(form.lblConn->text(), QStringLiteral("Connessione attiva: ") + name);
    EXPECT_EQ(form.lblConn->textFormat(), Qt::PlainText);
    ASSERT_EQ(form.lstConn->count(), 1);
    EXPECT_EQ(form.lstConn->item(0)->text(), name);
}

// The last hang-up stays in the status line's hover text, escaped.
TEST_F(MarkupName, IsShownLiterallyInTheHoverTextOfTheLastHangUp) {
    const Deadline deadline;
    frmMain& form = *harness.form;
    ASSERT_TRUE(QFile::remove(harness.appFile()));  // nothing is authorized now
    harness.ras.connections = {{1, name.toStdString()}};
    form.tmrConn_Timer();
    ASSERT_EQ(form.lblConn->text(), QStringLiteral("CONNESSIONE INTERROTTA!"));

    QToolTip::showText(form.lblConn->mapToGlobal(QPoint(5, 5)), form.lblConn->toolTip(),
                       form.lblConn);
    QApplication::processEvents();
    QToolTip::hideText();
    QTextDocument shown;
    shown.setHtml(form.lblConn->toolTip());
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("Ultima interruzione: %1 alle 10:30").arg(name));

    // The next tick rewrites the caption; the hover text keeps the hang-up.
    form.tmrConn_Timer();
    EXPECT_EQ(form.lblConn->text(), QStringLiteral("Nessuna connessione attiva"));
    shown.setHtml(form.lblConn->toolTip());
    EXPECT_TRUE(shown.toPlainText().startsWith(QStringLiteral("Ultima interruzione: ")));
}

// Each authorized entry's hover text says what it dials, as plain text; one whose dial cannot
// be read has none.
TEST(AuthorizedList, EachItemsHoverTextSaysWhatItDials) {
    const Deadline deadline;
    FormHarness harness;
    harness.ras.entries = {"Casa", "Lavoro", "Muto"};
    harness.ras.entryIdentityAnswers = {"id-casa", "id-lavoro", "id-muto"};
    harness.ras.entryDialTexts = {"*99#", "APN <img src=\"/dev/zero\">", ""};
    frmMain& form = harness.load();
    ASSERT_EQ(form.lstConn->count(), 3);
    QTextDocument shown;
    shown.setHtml(form.lstConn->item(0)->toolTip());
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("Compone: *99#"));
    shown.setHtml(form.lstConn->item(1)->toolTip());
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("Compone: APN <img src=\"/dev/zero\">"));
    EXPECT_TRUE(form.lstConn->item(2)->toolTip().isEmpty());
}

TEST(StatusLine, ANotDoneHangUpFitsTheLabelAsTheOtherCaptionsDo) {
    FormHarness harness;
    const frmMain& form = harness.load();
    const QFontMetrics metrics(form.lblConn->font());
    for (const char* caption : {"CONNESSIONE INTERROTTA!", "CONNESSIONE NON INTERROTTA!",
                                "Non sono presenti connessioni di Accesso Remoto."}) {
        EXPECT_LE(metrics.horizontalAdvance(QString::fromUtf8(caption)), form.lblConn->width())
            << caption;
    }
}

// With nowhere to save the list, the start says so in a box that does not wait: the window is
// up and the watch runs while the box is open.
TEST(StartMessage, DoesNotHoldTheGuard) {
    FormHarness harness;
    harness.ras.entries = {"isp"};
    QFile blocker(harness.appFile());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    harness.appPath = harness.appFile() + QStringLiteral("/bin");
    harness.userDataPath = harness.appFile() + QStringLiteral("/data");
    harness.notice = platform::standardFormsRuntime().notice;
    frmMain& form = harness.create();

    form.Form_Load();
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.tmrConn->Interval(), 1000);
    QMessageBox* box = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<QMessageBox*>(window); found && found->isVisible())
            box = found;
    }
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_TRUE(box->text().contains(QStringLiteral("Dialsentry.dat")));

    harness.ras.connections = {{1, "rogue"}};
    form.tmrConn_Timer();
    EXPECT_EQ(form.lblConn->text(), QStringLiteral("CONNESSIONE INTERROTTA!"));
    box->close();
}

// The hover text of the status line as a user reads it.
QString hoverText(const frmMain& form) {
    QTextDocument shown;
    shown.setHtml(form.lblConn->toolTip());
    return shown.toPlainText();
}

const QString kNothingToGuard = QStringLiteral(
    "Nulla da controllare: NetworkManager non è attivo sul bus di sistema e /etc/ppp/peers non "
    "contiene connessioni.");

// pppd is the backend and /etc/ppp/peers holds no connection: nothing can be guarded, and the
// status line says why while no connection is active.
class NothingToGuard : public ::testing::Test {
  protected:
    NothingToGuard() {
        harness.backend = doubles::pppdDescription();
        harness.load();
    }
    frmMain& form() { return *harness.form; }
    FormHarness harness;
};

TEST_F(NothingToGuard, TheHoverTextSaysWhyWhileNoConnectionIsActive) {
    EXPECT_EQ(hoverText(form()), kNothingToGuard);  // already beside the start's caption

    form().tmrConn_Timer();

    EXPECT_EQ(form().lblConn->text(), QStringLiteral("Nessuna connessione attiva"));
    EXPECT_EQ(hoverText(form()), kNothingToGuard);
}

TEST_F(NothingToGuard, ABlindGuardSaysWhyItIsBlindInstead) {
    harness.ras.enumConnectionsFailure = platform::kRasServiceUnavailable;

    form().tmrConn_Timer();

    EXPECT_EQ(hoverText(form()), QStringLiteral("Impossibile verificare le connessioni attive: %1")
                                     .arg(guard::resultText(platform::kRasServiceUnavailable)));
}

// A connection made all the same (a peer added after the start) is refused; once it is gone the
// hover text tells both.
TEST_F(NothingToGuard, ALaterHangUpIsToldBesideIt) {
    harness.ras.connections = {{1, "nuova"}};
    form().tmrConn_Timer();
    ASSERT_EQ(form().lblConn->text(), QStringLiteral("CONNESSIONE INTERROTTA!"));
    EXPECT_EQ(hoverText(form()), QStringLiteral("Ultima interruzione: nuova alle 10:30"));

    form().tmrConn_Timer();

    EXPECT_EQ(form().lblConn->text(), QStringLiteral("Nessuna connessione attiva"));
    EXPECT_EQ(hoverText(form()),
              kNothingToGuard + QStringLiteral("\nUltima interruzione: nuova alle 10:30"));
}

TEST(StatusLine, WithSomethingToGuardNoConnectionNeedsNoHoverText) {
    for (const frmMain::Backend& backend :
         {doubles::networkManagerDescription(), doubles::pppdDescription()}) {
        FormHarness harness;
        harness.backend = backend;
        harness.ras.entries = {"Casa"};
        if (backend.nothingToGuard.isEmpty()) harness.ras.entries.clear();
        frmMain& form = harness.load();

        form.tmrConn_Timer();

        ASSERT_EQ(form.lblConn->text(), QStringLiteral("Nessuna connessione attiva"));
        EXPECT_TRUE(form.lblConn->toolTip().isEmpty()) << backend.name.toStdString();
    }
}

// The status line names the connection being judged while the list is read, and only after the
// hang-up says it was hung up: a window drawn meanwhile never shows the last check's outcome.
struct Judged {
    const char* name;
    const char* connection;
    bool hangUpFails;
    const char* whileRead;
    const char* after;
};

void PrintTo(const Judged& judged, std::ostream* out) {
    *out << judged.name;
}

class WhileTheListIsRead : public ::testing::TestWithParam<Judged> {};

TEST_P(WhileTheListIsRead, TheStatusLineShowsTheConnectionBeingJudged) {
    FormHarness harness;
    harness.ras.entries = {"Casa"};
    frmMain& form = harness.load();
    form.tmrConn_Timer();
    ASSERT_EQ(form.lblConn->text(), QStringLiteral("Nessuna connessione attiva"));
    harness.ras.connections = {{7, GetParam().connection}};
    if (GetParam().hangUpFails) harness.ras.hangUpFailure = platform::kRasAccessDenied;
    QStringList shownWhileRead;
    harness.onDoEvents = [&] { shownWhileRead << form.lblConn->text(); };

    form.tmrConn_Timer();

    EXPECT_EQ(shownWhileRead, QStringList{QString::fromUtf8(GetParam().whileRead)});
    EXPECT_EQ(form.lblConn->text(), QString::fromUtf8(GetParam().after));
}

INSTANTIATE_TEST_SUITE_P(
    Connections, WhileTheListIsRead,
    ::testing::Values(
        Judged{"Authorized", "Casa", false, "Connessione attiva: Casa", "Connessione attiva: Casa"},
        Judged{"Refused", "rogue", false, "Connessione attiva: rogue", "CONNESSIONE INTERROTTA!"},
        Judged{"RefusedAndNotHungUp", "rogue", true, "Connessione attiva: rogue",
               "CONNESSIONE NON INTERROTTA!"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
