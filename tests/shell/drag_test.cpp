// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QTest>

#include "doubles/form_harness.h"
#include "window/twips.h"
#include "window/window_system.h"

namespace {

using doubles::FormHarness;

// Checks that the window can be dragged by its title image. A press stores the grab offset in the
// timer's Tag and sets the interval to 10; a tick then reads the cursor and moves the window so
// that the stored offset lies under it; a release sets the interval back to 0. The form is created
// but not loaded, so it still has its designed size, and the cursor position comes from the
// harness, so the handlers can be called directly. The last tests cover platforms where the
// compositor places the windows and this timer must stay idle.
class Drag : public ::testing::Test {
  protected:
    void SetUp() override {
        harness.create();
        form().move(200, 100);
    }
    frmMain& form() { return *harness.form; }

    FormHarness harness;
};

// An offset in twips as the press handler receives it, with the Tag it must leave: five digits for
// x, then five for y, padded with zeros.
struct GrabOffset {
    float x;
    float y;
    const char* tag;
};

class Grab : public Drag, public ::testing::WithParamInterface<GrabOffset> {};

TEST_P(Grab, APressWritesTheRoundedOffsetAsTenDigitsAndStartsTheTimer) {
    form().cmdMove_MouseDown(1, 0, GetParam().x, GetParam().y);

    EXPECT_EQ(form().tmrMove->Tag, QString::fromLatin1(GetParam().tag));
    EXPECT_EQ(form().tmrMove->Interval(), 10);
}

// 7.4 rounds down to 00007 and 7.5 rounds up to 00008, so the pair becomes 0000700008.
INSTANTIATE_TEST_SUITE_P(Offsets, Grab,
                         ::testing::Values(GrabOffset{30, 45, "0003000045"},
                                           GrabOffset{0, 0, "0000000000"},
                                           GrabOffset{7.4F, 7.5F, "0000700008"},
                                           GrabOffset{6999, 299, "0699900299"}));

TEST_F(Drag, ATickPutsThePressedPointUnderTheCursorKeepingTheSize) {
    const QSize size = form().size();
    form().cmdMove_MouseDown(1, 0, 30, 45);
    harness.cursor.position = {50, 20};

    form().tmrMove_Timer();

    // At 15 twips to the pixel the cursor is at 750, 300 twips; less the offset 30, 45 that leaves
    // 720, 255, which is pixel 48, 17.
    EXPECT_EQ(shell::twipsGeometry(&form()).topLeft(), QPoint(720, 255));
    EXPECT_EQ(form().pos(), QPoint(48, 17));
    EXPECT_EQ(form().size(), size);
    EXPECT_EQ(shell::twipsGeometry(&form()).size(), QSize(8520, 4365));
}

TEST_F(Drag, TheWindowMayGoOffTheScreen) {
    form().cmdMove_MouseDown(1, 0, 3000, 150);
    harness.cursor.position = {10, 5};

    form().tmrMove_Timer();

    // The cursor is at 150, 75 twips; less 3000, 150 that gives -2850, -75, or -190, -5 pixels,
    // and nothing clamps it to the screen.
    EXPECT_EQ(form().pos(), QPoint(-190, -5));
}

TEST_F(Drag, ATickLetsPendingEventsRunBeforeReadingTheCursor) {
    form().cmdMove_MouseDown(1, 0, 30, 45);
    // Starts at -1 so that a hook that never ran cannot pass for a cursor not yet read.
    int readsBeforeEvents = -1;
    harness.onDoEvents = [&] {
        readsBeforeEvents = harness.cursor.reads;
        form().cmdMove_MouseUp(1, 0, 30, 45);  // a release waiting in the queue
    };
    harness.cursor.position = {50, 20};

    form().tmrMove_Timer();

    EXPECT_EQ(readsBeforeEvents, 0);
    EXPECT_EQ(form().tmrMove->Interval(), 0);
    EXPECT_EQ(form().pos(), QPoint(48, 17));  // the tick in progress still makes its move
}

TEST_F(Drag, AReleaseEndsTheDragAndKeepsTheTag) {
    form().cmdMove_MouseDown(1, 0, 30, 45);
    // The release comes at another point than the press; its 90, 90 must not replace the offset in
    // the Tag.
    form().cmdMove_MouseUp(1, 0, 90, 90);

    EXPECT_EQ(form().tmrMove->Interval(), 0);
    EXPECT_EQ(form().tmrMove->Tag, QStringLiteral("0003000045"));
}

// Pressed and released with each button on the title image itself, as the user does.
class DragButtons : public Drag, public ::testing::WithParamInterface<Qt::MouseButton> {};

TEST_P(DragButtons, AnyButtonOnTheTitleImageDragsTheWindow) {
    form().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));

    // Here the point is in pixels: 2, 3 becomes the 30, 45 twips expected in the Tag.
    QTest::mousePress(form().cmdMove, GetParam(), {}, QPoint(2, 3));
    EXPECT_EQ(form().tmrMove->Interval(), 10);
    EXPECT_EQ(form().tmrMove->Tag, QStringLiteral("0003000045"));
    harness.cursor.position = {300, 250};
    EXPECT_TRUE(QTest::qWaitFor([&] { return form().pos() == QPoint(298, 247); }, 2000));

    QTest::mouseRelease(form().cmdMove, GetParam(), {}, QPoint(2, 3));
    EXPECT_EQ(form().tmrMove->Interval(), 0);
    // A tick still running would carry the window to 398, 397; 50 ms leaves room for several at
    // the interval of 10.
    harness.cursor.position = {400, 400};
    QTest::qWait(50);
    EXPECT_EQ(form().pos(), QPoint(298, 247));
}

INSTANTIATE_TEST_SUITE_P(Buttons, DragButtons,
                         ::testing::Values(Qt::LeftButton, Qt::RightButton, Qt::MiddleButton));

struct WindowSystem {
    const char* platformName;
    bool compositorPlaces;
};

class WindowSystems : public ::testing::TestWithParam<WindowSystem> {};

TEST_P(WindowSystems, OnlyWaylandPlacesTheWindowsItself) {
    EXPECT_EQ(shell::compositorPlacesWindows(QString::fromLatin1(GetParam().platformName)),
              GetParam().compositorPlaces);
}

// The three names that answer true all begin with "wayland"; eglfs answers false although
// wayland-egl shares part of its name.
INSTANTIATE_TEST_SUITE_P(Platforms, WindowSystems,
                         ::testing::Values(WindowSystem{"wayland", true},
                                           WindowSystem{"wayland-egl", true},
                                           WindowSystem{"wayland-brcm", true},
                                           WindowSystem{"xcb", false},
                                           WindowSystem{"offscreen", false},
                                           WindowSystem{"eglfs", false}, WindowSystem{"", false}));

// On Wayland a press hands the drag to the compositor: the timer that would move the window by
// itself never starts, and no tick moves it.
TEST(WaylandDrag, APressOnTheTitleBarStartsNoTimerDrag) {
    FormHarness harness;
    harness.platformName = QStringLiteral("wayland");
    frmMain& form = harness.create();
    form.move(200, 100);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    QTest::mousePress(form.cmdMove, Qt::LeftButton, {}, QPoint(2, 3));
    harness.cursor.position = {300, 250};
    QTest::qWait(50);

    EXPECT_EQ(form.tmrMove->Interval(), 0);
    // No read of the cursor means that no tick got as far as working out a position, which is
    // stronger than finding the window unmoved.
    EXPECT_EQ(harness.cursor.reads, 0);
    EXPECT_EQ(form.pos(), QPoint(200, 100));
    QTest::mouseRelease(form.cmdMove, Qt::LeftButton, {}, QPoint(2, 3));
    EXPECT_EQ(form.tmrMove->Interval(), 0);
}

}  // namespace
