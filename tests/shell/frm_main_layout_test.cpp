// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QAccessible>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include "doubles/form_harness.h"
#include "window/twips.h"

namespace {

using doubles::FormHarness;

// Checks the main window as it stands after loading: sizes, colours, texts, stacking and focus
// order, and what its tabs and its two ways of closing do. Positions are given in the design's
// twips, 15 to the pixel, and compared with the pixel geometry of the controls. Where a palette
// could say one thing and the screen show another, the tests grab the painted control and read its
// pixels. The first test creates the form and loads it by hand to watch the order of steps; the
// others start from a form already loaded by the fixture.
const QColor kWindowGrey(180, 180, 180);

// Gives an invalid colour when the control does not fill its own background, so a grey that stands
// in the palette but is never painted does not compare equal to the window grey.
QColor backColor(const QWidget* control) {
    return control->autoFillBackground() ? control->palette().color(QPalette::Window) : QColor();
}

TEST(FormLoad, SnapshotsThePhonebookBeforeTheWatchStartsAndLetsNoEventRun) {
    FormHarness harness;
    harness.ras.entries = {"isp"};
    frmMain& form = harness.create();
    struct Seen {
        int interval;
        bool mainInFront;
        int width;
        QColor grey;
    };
    // Stays empty if the phonebook is never read, which the assertion after the load catches.
    // Should it be read more than once, the last reading counts.
    std::optional<Seen> seen;
    // The state is taken from inside the enumeration, because once Form_Load has returned nothing
    // shows which step came first.
    harness.ras.onEnumEntries = [&] {
        seen = Seen{form.tmrConn->Interval(),
                    form.children().indexOf(form.pnlMain) > form.children().indexOf(form.pnlInfo),
                    form.width(), backColor(&form)};
    };
    EXPECT_EQ(form.tmrConn->Interval(), 0);
    EXPECT_EQ(form.width(), 568);  // the designed 8520 twips until loaded

    form.Form_Load();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->interval, 0);
    EXPECT_TRUE(seen->mainInFront);
    // The window is already narrowed when the phonebook is read: 7000 twips / 15 = 466.67, rounded
    // to 467 pixels.
    EXPECT_EQ(seen->width, 467);
    EXPECT_EQ(seen->grey, kWindowGrey);
    // The watch timer runs once the load is over; the hook saw it still at 0, so no tick can find
    // the snapshot half made.
    EXPECT_EQ(form.tmrConn->Interval(), 1000);
    EXPECT_EQ(harness.doEventsCalls, 0);
    EXPECT_EQ(form.lstConn->count(), 1);
}

// The harness must stay declared before the reference: members are initialised in that order, and
// load() is called on the harness to obtain the form. The harness also owns the form, so the
// reference is good for as long as the fixture lives.
class LoadedWindow : public ::testing::Test {
  protected:
    LoadedWindow() : form(harness.load()) {}
    FormHarness harness;
    frmMain& form;
};

// The relative luminance of a colour and the contrast of two, as the accessibility guidelines
// measure them.
double luminance(QColor colour) {
    // Undoes the sRGB curve for one channel from 0 to 1: a straight line near black, a power above
    // it.
    const auto linear = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The three weights add up to 1, so white has luminance 1 and black 0.
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

double contrast(QColor a, QColor b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter, and the 0.05
    // keeps black from dividing by zero. Black and white give 1.05 / 0.05 = 21; two equal colours
    // give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What is painted, not what a palette says: the whole row of each check box beyond its caption
// is window grey like the panel under it.
TEST_F(LoadedWindow, CheckBoxRowsArePaintedWindowGrey) {
    for (QCheckBox* box : {form.chkTime, form.chkShut}) {
        const QImage row = box->grab().toImage();
        const int captionEnd = box->sizeHint().width();  // the box, the gap and the caption
        // Without some free columns after the caption the loop below would look at nothing and
        // pass.
        ASSERT_LT(captionEnd, row.width() - 4);
        for (int x = captionEnd; x < row.width(); ++x) {
            for (int y = 0; y < row.height(); ++y) {
                ASSERT_EQ(row.pixelColor(x, y), kWindowGrey)
                    << box->objectName().toStdString() << " at " << x << "," << y;
            }
        }
    }
}

// A disabled time field keeps its text readable: at least 4.5:1 against its background.
TEST_F(LoadedWindow, DisabledTimeFieldsKeepAReadableText) {
    for (QLineEdit* field : {form.txtTime, form.txtShut}) {
        ASSERT_FALSE(field->isEnabled());
        const QImage image = field->grab().toImage();
        // Taken four pixels in from the right edge at half height, a spot that the short text is
        // expected to leave free.
        const QColor background = image.pixelColor(image.width() - 4, image.height() / 2);
        // Starting from the background means that a field with no visible text ends with a
        // contrast of 1 and fails.
        QColor darkest = background;
        // Four pixels are left out on each side so that a dark border is not taken for the text.
        for (int x = 4; x < image.width() - 4; ++x) {
            for (int y = 4; y < image.height() - 4; ++y) {
                // The edges of smoothed letters are blends with the background, so the darkest
                // pixel is the nearest to the text's real colour.
                if (luminance(image.pixelColor(x, y)) < luminance(darkest))
                    darkest = image.pixelColor(x, y);
            }
        }
        EXPECT_GE(contrast(darkest, background), 4.5)
            << darkest.name().toStdString() << " on " << background.name().toStdString();
    }
}

TEST_F(LoadedWindow, IsAsWideAsItsTitleBarAndPaintedGrey) {
    EXPECT_EQ(form.size(), QSize(467, 291));
    // 467 pixels would be 7005 twips; the exact 7000 shows that the designed measure is kept and
    // not worked back from the pixels.
    EXPECT_EQ(shell::twipsGeometry(&form).size(), QSize(7000, 4365));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(form.windowTitle(), QStringLiteral(" Quorvel - Dialsentry"));
    // The list type is spelled out because the pointers have different classes and none could be
    // deduced from them.
    for (const QWidget* grey : std::initializer_list<const QWidget*>{
             &form, form.pnlMain, form.pnlInfo, form.chkTime, form.chkShut}) {
        EXPECT_EQ(backColor(grey), kWindowGrey) << grey->metaObject()->className();
    }
    for (const QWidget* system :
         std::initializer_list<const QWidget*>{form.txtTime, form.txtShut, form.lstConn}) {
        // The fields and the list keep a base colour of their own; which one it is depends on the
        // system, so the test asks just that it is not the window grey.
        EXPECT_NE(system->palette().color(QPalette::Active, QPalette::Base), kWindowGrey);
    }
}

TEST_F(LoadedWindow, BorderLinesFollowTheNarrowedWindow) {
    // A line's expected ends and colour. The rectangle serves as a holder for four numbers, which
    // lets one comparison check both ends.
    struct Line {
        const shell::LineControl* line;
        QRect ends;  // x1, y1 as the corner, x2, y2 as the opposite one
        QColor color;
    };
    for (const Line& l :
         {Line{form.linSinx, QRect(QPoint(5, 0), QPoint(5, 4365)), Qt::white},
          Line{form.linDext, QRect(QPoint(6990, 0), QPoint(6990, 4365)), QColor(128, 128, 128)},
          Line{form.linBttm, QRect(QPoint(0, 4345), QPoint(7000, 4345)), QColor(128, 128, 128)}}) {
        EXPECT_EQ(QRect(QPoint(l.line->X1(), l.line->Y1()), QPoint(l.line->X2(), l.line->Y2())),
                  l.ends);
        EXPECT_EQ(l.line->color(), l.color);
    }
    // On screen: the first column, the last column and the last row but one... of pixels.
    EXPECT_EQ(form.linSinx->geometry(), QRect(0, 0, 1, 292));
    // 6990 / 15 = 466, the last of the 467 columns; below, 4345 / 15 = 289.67 rounds to 290 in a
    // window 291 pixels high.
    EXPECT_EQ(form.linDext->geometry().x(), 466);
    EXPECT_EQ(form.linBttm->geometry().y(), 290);
}

TEST_F(LoadedWindow, PicturesHaveTheirDesignedPixelSizes) {
    // The picture's own size beside the control's: they differ for cmdMove, whose 618 pixels are
    // squeezed into 467, and for Picture1, whose control is two pixels larger each way.
    struct Picture {
        const QLabel* control;
        QSize picture;
        QSize control_size;
    };
    for (const Picture& p :
         {Picture{form.imgName, {240, 20}, {240, 20}}, Picture{form.cmdMinw, {17, 15}, {17, 15}},
          Picture{form.cmdExit, {17, 15}, {17, 15}}, Picture{form.Image3, {106, 20}, {106, 20}},
          Picture{form.Image4, {106, 20}, {106, 20}}, Picture{form.cmdMove, {618, 20}, {467, 20}},
          Picture{form.Picture1, {119, 255}, {121, 257}}}) {
        // pixmap() returns the picture as it was set, before any scaling, so the 618 pixels of
        // cmdMove can still be seen here.
        EXPECT_EQ(p.control->pixmap().size(), p.picture);
        EXPECT_EQ(p.control->size(), p.control_size);
    }
    EXPECT_TRUE(form.cmdMove->hasScaledContents());
    // value(0) gives an invalid size when the icon is missing, so the check fails instead of
    // reading past the list.
    EXPECT_EQ(form.windowIcon().availableSizes().value(0), QSize(32, 32));
}

TEST_F(LoadedWindow, ControlsSitWhereTheyWereDesigned) {
    struct Placed {
        const QWidget* control;
        QRect twips;
    };
    // The two panels have the same rectangle, so the stacking order alone decides which of them is
    // seen.
    for (const Placed& p :
         {Placed{form.cmdMove, {0, 0, 7000, 300}}, Placed{form.imgName, {1680, 0, 3600, 300}},
          Placed{form.lblName, {1800, 30, 3375, 255}}, Placed{form.cmdMinw, {6420, 30, 255, 225}},
          Placed{form.cmdExit, {6675, 30, 255, 225}}, Placed{form.cmdMain, {3480, 390, 1575, 255}},
          Placed{form.cmdInfo, {5280, 390, 1575, 255}},
          Placed{form.Picture1, {120, 360, 1815, 3855}},
          Placed{form.pnlMain, {2040, 720, 4935, 3495}},
          Placed{form.pnlInfo, {2040, 720, 4935, 3495}}, Placed{form.lstConn, {0, 360, 4815, 1980}},
          Placed{form.chkTime, {0, 2505, 2895, 255}}, Placed{form.txtTime, {2880, 2490, 615, 285}},
          Placed{form.chkShut, {0, 2820, 2895, 255}}, Placed{form.txtShut, {2880, 2800, 615, 285}},
          Placed{form.lblConn, {0, 3240, 4845, 255}}}) {
        // The expected pixels come from the same conversion that the program includes, so this
        // checks the designed twips and not the rounding itself.
        EXPECT_EQ(p.control->geometry(), shell::twipsToPixels(p.twips))
            << p.control->metaObject()->className();
    }
}

TEST_F(LoadedWindow, TextsAndDesignValues) {
    EXPECT_EQ(form.lblName->text(), QStringLiteral("Quorvel - Dialsentry"));
    EXPECT_EQ(form.cmdMain->text(), QStringLiteral("Principale"));
    EXPECT_EQ(form.cmdInfo->text(), QStringLiteral("Informazioni"));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Connessioni autorizzate"));
    EXPECT_EQ(form.chkTime->text(), QStringLiteral("chiusura connessione alle ore"));
    EXPECT_EQ(form.chkShut->text(), QStringLiteral("spegnimento computer alle"));
    // Both fields start disabled with their check boxes clear, and five characters are just enough
    // for a time such as 00:00.
    for (const QLineEdit* field : {form.txtTime, form.txtShut}) {
        EXPECT_EQ(field->text(), QStringLiteral("00:00"));
        EXPECT_EQ(field->maxLength(), 5);
        EXPECT_FALSE(field->isEnabled());
    }
    EXPECT_FALSE(form.chkTime->isChecked());
    EXPECT_FALSE(form.chkShut->isChecked());
    EXPECT_EQ(form.lblConn->palette().color(QPalette::WindowText), QColor(192, 0, 0));
    EXPECT_EQ(form.Label1->palette().color(QPalette::WindowText), QColor(0, 0, 192));
    EXPECT_EQ(form.lblName->palette().color(QPalette::WindowText), QColor(255, 198, 62));
    EXPECT_EQ(form.tmrMove->Interval(), 0);
}

// The label's caption drawn by hand from the top of the label, with the given horizontal
// alignment, in the label's font and colours.
QImage captionFromTheTop(const QLabel& label, Qt::Alignment horizontal) {
    QImage picture(label.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the background must be filled in before the text is
    // drawn.
    picture.fill(label.palette().color(label.backgroundRole()));
    QPainter painter(&picture);
    painter.setFont(label.font());
    painter.setPen(label.palette().color(label.foregroundRole()));
    // Wrapping has to follow the label's own setting, or a long text would be drawn here as a
    // single line and never match.
    const int wrap = label.wordWrap() ? Qt::TextWordWrap : 0;
    painter.drawText(label.contentsRect(), static_cast<int>(horizontal | Qt::AlignTop) | wrap,
                     label.text());
    return picture;
}

TEST_F(LoadedWindow, EveryCaptionIsDrawnFromTheTopOfItsLabel) {
    // The labels centred by design; any label not in this set is expected to be aligned left.
    const std::set<const QLabel*> centred = {form.lblName, form.cmdMain, form.cmdInfo, form.lblUrls,
                                             form.lblMail};
    const QList<QLabel*> labels = form.findChildren<QLabel*>();
    // A label added to the window changes this count, which forces a decision on whether it
    // belongs in the set above.
    ASSERT_EQ(labels.size(), 21);  // every label and image of both panels and the surface
    int captions = 0;
    for (QLabel* label : labels) {
        SCOPED_TRACE(label->text().toStdString());
        const Qt::Alignment horizontal = centred.contains(label) ? Qt::AlignHCenter : Qt::AlignLeft;
        // Checked before the empty ones are skipped, so labels that hold a picture must have the
        // right alignment too.
        EXPECT_EQ(label->alignment(), horizontal | Qt::AlignTop);
        if (label->text().isEmpty()) continue;
        ++captions;
        // Images compare by format as well as by pixels, so the grab is converted to the format of
        // the drawing.
        EXPECT_EQ(label->grab().toImage().convertToFormat(QImage::Format_RGB32),
                  captionFromTheTop(*label, horizontal));
    }
    // Without this count, captions that had become empty would be skipped and the test would still
    // pass.
    EXPECT_EQ(captions, 12);  // the backend's line is empty: these doubles name none
}

TEST_F(LoadedWindow, ImageButtonsTabsAndLinksHaveItalianAccessibleNames) {
    // The minimise and exit buttons are pictures without a caption, so a screen reader has nothing
    // but this name to read out.
    const std::pair<QWidget*, QString> named[] = {
        {form.cmdMinw, QStringLiteral("Riduci a icona")},
        {form.cmdExit, QStringLiteral("Esci")},
        {form.cmdMain, QStringLiteral("Principale")},
        {form.cmdInfo, QStringLiteral("Informazioni")},
        {form.lblUrls, QStringLiteral("Sito web di Quorvel")},
        {form.lblMail, QStringLiteral("Scrivi a " DIALSENTRY_CONTACT_MAIL)},
    };
    for (const auto& [control, name] : named) {
        const QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), name);
    }
}

TEST_F(LoadedWindow, SurfaceLayersLieInTheirDesignedOrder) {
    const QObjectList& stack = form.children();  // back to front
    const std::vector<const QObject*> frontFirst = {
        form.pnlMain, form.pnlInfo, form.Picture1, form.cmdInfo, form.cmdMain,
        form.linBttm, form.linDext, form.linSinx,  form.lblName, form.imgName,
        form.cmdMinw, form.cmdExit, form.cmdMove,  form.Image3,  form.Image4};
    // Comparing each control with the one before it is enough to fix the whole order, and other
    // children may lie in between.
    for (std::size_t i = 1; i < frontFirst.size(); ++i) {
        EXPECT_GT(stack.indexOf(frontFirst[i - 1]), stack.indexOf(frontFirst[i])) << i;
    }
}

TEST_F(LoadedWindow, ButtonsShowTheHandAndFocusMovesInItsOrder) {
    for (const QWidget* button : std::initializer_list<const QWidget*>{
             form.cmdMain, form.cmdInfo, form.cmdMinw, form.cmdExit}) {
        // The hand is a picture of the program's own, so the shape is a bitmap and not one of Qt's
        // standard pointers.
        EXPECT_EQ(button->cursor().shape(), Qt::BitmapCursor);
    }
    // The next control that takes focus, past the inner parts of the one before.
    const auto next = [](QWidget* from) {
        QWidget* candidate = from->nextInFocusChain();
        // The chain also holds labels that take no focus and inner parts such as the list's
        // viewport. The enabled state is not looked at, so the disabled time fields still count as
        // stops.
        while (candidate->focusPolicy() == Qt::NoFocus || from->isAncestorOf(candidate)) {
            candidate = candidate->nextInFocusChain();
        }
        return candidate;
    };
    EXPECT_EQ(next(form.chkTime), form.lstConn);
    EXPECT_EQ(next(form.lstConn), form.txtTime);
    EXPECT_EQ(next(form.txtTime), form.txtShut);
    EXPECT_EQ(next(form.txtShut), form.chkShut);
}

TEST_F(LoadedWindow, TabsBringTheirPanelToTheFrontAndChangeNothingElse) {
    // These values all differ from those of a freshly loaded window, so a tab that reset anything
    // would be noticed.
    form.lstConn->addItem(QStringLiteral("isp"));
    form.chkTime->setChecked(true);
    form.lblConn->setText(QStringLiteral("Connessione attiva: isp"));
    const auto mainInFront = [&] {
        return form.children().indexOf(form.pnlMain) > form.children().indexOf(form.pnlInfo);
    };

    QTest::mouseClick(form.cmdInfo, Qt::LeftButton);
    EXPECT_FALSE(mainInFront());
    // A second click on the same tab must leave its panel in front; a tab that toggled would fail
    // here.
    QTest::mouseClick(form.cmdInfo, Qt::LeftButton);
    EXPECT_FALSE(mainInFront());
    QTest::mouseClick(form.cmdMain, Qt::LeftButton);
    EXPECT_TRUE(mainInFront());
    EXPECT_EQ(form.lstConn->count(), 1);
    EXPECT_TRUE(form.chkTime->isChecked());
    EXPECT_EQ(form.lblConn->text(), QStringLiteral("Connessione attiva: isp"));
}

TEST_F(LoadedWindow, ExitEndsTheProgramAtOnceAndMinimiseMinimises) {
    // With no hook the harness merely counts the request to end, so the test goes on and can click
    // the minimise button afterwards.
    harness.onEndProgram = nullptr;
    form.show();
    QTest::mouseClick(form.cmdExit, Qt::LeftButton);
    EXPECT_EQ(harness.endProgramCalls, 1);
    EXPECT_TRUE(harness.shell.notifyCalls.empty());  // no unload event, no icon request

    QTest::mouseClick(form.cmdMinw, Qt::LeftButton);
    EXPECT_TRUE(form.windowState().testFlag(Qt::WindowMinimized));
}

TEST_F(LoadedWindow, AnyOtherCloseRemovesTheIconThenEndsTheProgram) {
    std::size_t iconRequestsAtEnd = 0;
    // The number of icon requests is noted at the moment the program is told to end. A removal
    // that came later would leave it at 0, so the 1 below proves the order.
    harness.onEndProgram = [&] { iconRequestsAtEnd = harness.shell.notifyCalls.size(); };
    form.show();
    form.close();
    EXPECT_EQ(harness.endProgramCalls, 1);
    // This must stop the test when no request was made, because the next line reads the first one.
    ASSERT_EQ(iconRequestsAtEnd, 1u);
    EXPECT_EQ(harness.shell.notifyCalls[0].message, platform::kNimDelete);
}

}  // namespace
