// SPDX-License-Identifier: MIT
// The window in English: every text fits its control's fixed size in the shipped fonts, as the
// Italian ones do, so that nothing is cut.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QLabel>
#include <QTextDocument>

#include "doubles/form_harness.h"
#include "guard/status.h"
#include "platform/linux/remote_access_choice.h"
#include "text/language.h"

namespace {

using doubles::FormHarness;

// Loads the whole window with the English translation installed and measures its texts against the
// controls that hold them. The translation goes in before the form is loaded, so the texts under
// test are the ones a user would see. Single lines are measured by their advance width, the
// wrapped disclaimer by its bounding rectangle, and the status captions, which appear one at a
// time, by the font and width of the label that shows them.
class English : public ::testing::Test {
  protected:
    English() {
        english.install();
        harness.ras.entries = {"Casa"};
        harness.load();
    }

    frmMain& form() { return *harness.form; }

    desktop::Language english{{QStringLiteral("en-US")}};
    FormHarness harness;
};

TEST_F(English, IsTheWindowsLanguage) {
    ASSERT_EQ(english.translation(), QStringLiteral("en"));
    EXPECT_EQ(form().Label1->text(), QStringLiteral("Authorized connections"));
    EXPECT_EQ(form().chkTime->text(), QStringLiteral("hang up connection at"));
}

TEST_F(English, EveryLineOfTextFitsItsControl) {
    for (const QLabel* label : form().findChildren<QLabel*>()) {
        // A wrapped label may be longer than its width, so the disclaimer is left to the next
        // test.
        if (label->text().isEmpty() || label->wordWrap()) continue;
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                  label->contentsRect().width())
            << label->objectName().toStdString() << ": " << label->text().toStdString();
    }
    for (const QCheckBox* box : form().findChildren<QCheckBox*>()) {
        // The size hint counts the box and the gap as well as the caption, so the whole control is
        // measured.
        EXPECT_LE(box->sizeHint().width(), box->width()) << box->text().toStdString();
    }
}

TEST_F(English, TheDisclaimerWrapsInsideItsBoxAboveTheLinesOfWhatGuards) {
    const QLabel& disclaimer = *form().lblInfo;
    // The width is fixed by the box, so a longer text grows downwards; too many lines make this
    // rectangle leave the contents and fail the check below.
    const QRect text = disclaimer.fontMetrics().boundingRect(
        disclaimer.contentsRect(), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
        disclaimer.text());
    EXPECT_TRUE(disclaimer.contentsRect().contains(text));
    EXPECT_LT(disclaimer.mapTo(form().pnlInfo, text.bottomLeft()).y(), form().lblGuard->y());
}

// What the chosen backend tells of itself comes in the run's language, as the window's own texts.
TEST(EnglishBackend, SaysWhyThereIsNothingToGuard) {
    desktop::Language english{{QStringLiteral("en-US")}};
    english.install();
    const QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/dialsentry-test-bus"), QStringLiteral("nowhere"));
    FormHarness harness;
    harness.backend = platform::linux_backend::chooseRemoteAccess(nowhere)->description();

    const frmMain& form = harness.load();

    EXPECT_EQ(form.lblGuard->text(), QStringLiteral("Remote Access: none found"));
    QTextDocument hover;
    hover.setHtml(form.lblGuard->toolTip());
    EXPECT_EQ(hover.toPlainText(),
              QStringLiteral("Nothing to guard: NetworkManager is not running on the system bus "
                             "and /etc/ppp/peers holds no connection."));
}

TEST_F(English, EveryStatusCaptionFitsTheStatusLine) {
    using Kind = guard::Status::Kind;
    QStringList captions;
    for (const Kind kind :
         {Kind::None, Kind::Active, Kind::Interrupted, Kind::NotInterrupted, Kind::Blind}) {
        captions << guard::statusCaption({.kind = kind, .name = "Casa"});
    }
    // Shown while the service the window follows is gone.
    captions << guard::serviceLostCaption();
    ASSERT_EQ(captions.last(), QStringLiteral("DIALSENTRY SERVICE NOT RUNNING!"));

    const QFontMetrics metrics(form().lblConn->font());
    for (const QString& caption : captions) {
        EXPECT_FALSE(caption.contains(QStringLiteral("CONNESSION"))) << caption.toStdString();
        EXPECT_LE(metrics.horizontalAdvance(caption), form().lblConn->width())
            << caption.toStdString();
    }
}

}  // namespace
