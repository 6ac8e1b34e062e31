// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QTest>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "doubles/form_harness.h"
#include "platform/linux/qt_shell.h"
#include "window/generale_tray.h"

namespace {

using doubles::FakeShell;
using doubles::FormHarness;
using Record = std::array<unsigned char, 88>;

// Stores the value low byte first whatever the host's byte order: 512 (0x200) at offset 16 becomes
// the bytes 00 02 00 00.
void putUint32(Record& record, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) record[offset + i] = (value >> (8 * i)) & 0xFF;
}

// The record as the shell must receive it, built byte by byte from its documented layout.
Record expectedRecord(std::uint32_t hWnd, std::uint32_t callback, std::uint32_t hIcon,
                      const std::string& tip) {
    // Six 4-byte fields fill bytes 0 to 23 and the tip fills 24 to 87, so each of the 88 bytes is
    // set and the whole record can be compared at once.
    Record record{};
    putUint32(record, 0, 88);
    putUint32(record, 4, hWnd);
    putUint32(record, 8, 1);
    putUint32(record, 12, 7);
    putUint32(record, 16, callback);
    putUint32(record, 20, hIcon);
    // The tip field is padded with blanks, not zeros. The blanks go in first because the copy
    // below overwrites only as many bytes as the tip has.
    std::memset(record.data() + 24, ' ', 64);
    // The terminator is not added here: a caller that expects one puts it into the tip. The limit
    // of 64 keeps a longer tip inside the record.
    std::memcpy(record.data() + 24, tip.data(), std::min<std::size_t>(tip.size(), 64));
    return record;
}

// The forms runtime of a window whose program end is only noted, so that a close can be
// watched to its end.
platform::FormsRuntime runtimeEndingWith(std::function<void()> endProgram) {
    // The message callbacks return at once, so no test waits on a box, and only the program's end
    // is reported back to the caller.
    return {
        .doEvents = [] {},
        .msgBox = [](const QString&) {},
        .notice = [](const QString&) {},
        .appPath = [] { return QString(); },
        .userDataPath = [] { return QString(); },
        .endProgram = std::move(endProgram),
        .now = [] { return QDateTime::currentDateTime(); },
    };
}

// A shown window on doubles, with the module's state as at start of a run.
class Tray : public ::testing::Test {
  protected:
    // The tray state is global and outlives a test, so it is reset before the window exists.
    // Waiting for exposure makes sure the window is really up before a test hides or minimises it.
    void SetUp() override {
        Generale::TrayActive = false;
        Generale::TrayData = {};
        harness.create();
        form().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
    }
    // Runs before the harness member is destroyed, so the window goes away with no icon marked as
    // shown.
    void TearDown() override { Generale::TrayActive = false; }

    frmMain& form() { return *harness.form; }
    std::vector<FakeShell::NotifyCall>& notifyCalls() { return harness.shell.notifyCalls; }

    // Leaves the window hidden with its icon up and forgets the add, so a test that follows counts
    // only the calls it causes itself.
    void minimiseToTray() {
        form().cmdMinw_Click();
        ASSERT_TRUE(Generale::TrayActive);
        notifyCalls().clear();
    }

    FormHarness harness;
};

TEST_F(Tray, TrayShowHandsTheShellTheWindowIconAndCaptionInTheRecord) {
    Generale::TrayShow(form());

    ASSERT_EQ(notifyCalls().size(), 1U);
    EXPECT_EQ(notifyCalls()[0].message, 0U);
    // The caption is 21 characters and the appended zero byte makes 22, so 42 blanks follow it in
    // the 64-byte tip. The zero is added to the std::string itself because c_str's own terminator
    // is not part of size().
    const Record expected = expectedRecord(form().hWnd(), 512, form().iconHandle(),
                                           std::string(" Quorvel - Dialsentry") + '\0');
    EXPECT_EQ(notifyCalls()[0].bytes(), expected);
    // The expected record is built from these same two getters, so equality alone would also hold
    // if both gave zero or the same number.
    EXPECT_NE(form().hWnd(), 0U);
    EXPECT_NE(form().iconHandle(), 0U);
    EXPECT_NE(form().hWnd(), form().iconHandle());
    EXPECT_TRUE(Generale::TrayActive);
}

TEST_F(Tray, TrayHideSendsADeleteWithAnEmptyTip) {
    Generale::TrayShow(form());
    Generale::TrayHide(form());

    ASSERT_EQ(notifyCalls().size(), 2U);
    EXPECT_EQ(notifyCalls()[1].message, 2U);
    // A removal leaves the callback message as TrayShow set it; the shell does not read it.
    const Record expected =
        expectedRecord(form().hWnd(), 512, form().iconHandle(), std::string(1, '\0'));
    // The whole record is compared, not just the message: window, icon and callback are those of
    // the add, and the tip is one zero byte followed by 63 blanks.
    EXPECT_EQ(notifyCalls()[1].bytes(), expected);
    EXPECT_FALSE(Generale::TrayActive);
}

TEST_F(Tray, ACaptionLongerThanTheTipIsCutAtSixtyFourBytes) {
    const std::string caption(70, 'c');
    form().setWindowTitle(QString::fromStdString(caption));

    Generale::TrayShow(form());

    ASSERT_EQ(notifyCalls().size(), 1U);
    const Record bytes = notifyCalls()[0].bytes();
    // Bytes 24 to 87 are all caption: with 70 characters to place in 64 bytes, no room is left for
    // a terminator or padding.
    EXPECT_EQ(std::string(bytes.begin() + 24, bytes.end()), std::string(64, 'c'));
}

TEST_F(Tray, MinimisingHidesTheWindowBehindOneIcon) {
    form().cmdMinw_Click();

    EXPECT_FALSE(form().isVisible());
    ASSERT_EQ(notifyCalls().size(), 1U);
    EXPECT_EQ(notifyCalls()[0].message, 0U);
    EXPECT_TRUE(Generale::TrayActive);
}

TEST_F(Tray, WithNoTrayToShowTheIconTheWindowStaysMinimisedAndReachable) {
    // An answer of 0 stands for a shell that did not take the icon. The attempt is still recorded,
    // which is why one add is expected below although the flag stays false and no delete follows.
    harness.shell.notifyAnswer = 0;

    form().cmdMinw_Click();

    EXPECT_TRUE(form().isVisible());
    EXPECT_TRUE(form().windowState().testFlag(Qt::WindowMinimized));
    EXPECT_FALSE(Generale::TrayActive);
    ASSERT_EQ(notifyCalls().size(), 1U);
    EXPECT_EQ(notifyCalls()[0].message, 0U);
}

// Calls the resize handler directly on a window that is not minimised, where it must neither hide
// the window nor ask for an icon.
TEST_F(Tray, ResizingInTheNormalStateDoesNothing) {
    form().Form_Resize();

    EXPECT_TRUE(form().isVisible());
    EXPECT_TRUE(notifyCalls().empty());
}

// The x carries a mouse message number multiplied by 15, not a position: a left press is 513 * 15
// = 7695.
struct IconReport {
    bool trayActive;
    float x;
    bool restores;
};

class IconReports : public Tray, public ::testing::WithParamInterface<IconReport> {};

TEST_P(IconReports, OnlyALeftPressOnTheShownIconRestoresTheWindow) {
    const IconReport report = GetParam();
    minimiseToTray();
    // Overrides the flag only after the window is hidden, so the inactive case has a hidden window
    // and differs from the restoring case by the flag alone.
    Generale::TrayActive = report.trayActive;

    form().Form_MouseMove(1, 0, report.x, 0);

    if (report.restores) {
        EXPECT_TRUE(form().isVisible());
        EXPECT_EQ(form().windowState(), Qt::WindowNoState);
        ASSERT_EQ(notifyCalls().size(), 1U);
        EXPECT_EQ(notifyCalls()[0].message, 2U);
        EXPECT_FALSE(Generale::TrayActive);
    } else {
        // An ignored report changes nothing: the window stays hidden, no delete is sent and the
        // flag keeps the value it was given.
        EXPECT_FALSE(form().isVisible());
        EXPECT_TRUE(notifyCalls().empty());
        EXPECT_EQ(Generale::TrayActive, report.trayActive);
    }
}

INSTANTIATE_TEST_SUITE_P(Messages, IconReports,
                         ::testing::Values(IconReport{true, 7695.0F, true},    // left press, 513
                                           IconReport{false, 7695.0F, false},  // no icon shown
                                           IconReport{true, 7680.0F, false},  // pointer moving, 512
                                           IconReport{true, 7710.0F, false},  // left release, 514
                                           IconReport{true, 7725.0F, false},  // double click, 515
                                           IconReport{true, 7740.0F, false},  // right press, 516
                                           IconReport{true, 7785.0F, false},  // middle press, 519
                                           IconReport{true, 7694.5F, false},  // no tolerance below
                                           IconReport{true, 7695.5F, false},  // nor above
                                           IconReport{true, 0.0F, false}),
                         [](const auto& test) {
                             // Test names must be unique and may not hold a dot, so x is
                             // multiplied by ten before the cast: 7694.5 gives 76945 and 7695
                             // gives 76950. The two cases with 7695 differ by their prefix.
                             return std::string(test.param.trayActive ? "Active" : "Inactive") +
                                    "X" + std::to_string(static_cast<int>(test.param.x * 10));
                         });

// A pointer position over the window can equal the left press value by chance. With no icon shown,
// that x must not be taken for a report.
TEST_F(Tray, AMouseMoveOverTheShownWindowNeverRestoresOrRemoves) {
    form().Form_MouseMove(0, 0, 7695.0F, 0);

    EXPECT_TRUE(form().isVisible());
    EXPECT_TRUE(notifyCalls().empty());
}

// The window is moved and the panel opened before minimising, so the test shows that both survive
// the way through the tray.
TEST_F(Tray, RestoringKeepsThePlaceAndThePanelInFront) {
    form().move(130, 140);
    form().cmdInfo_Click();
    minimiseToTray();

    form().Form_MouseMove(0, 0, 7695.0F, 0);

    EXPECT_EQ(form().pos(), QPoint(130, 140));
    const QWidget* seen = form().childAt(form().pnlInfo->geometry().center());
    EXPECT_TRUE(seen == form().pnlInfo || form().pnlInfo->isAncestorOf(seen));
}

// A close by any other means than cmdExit: the icon goes before the program ends, and a delete
// is sent even when no icon is shown.
class TrayClose : public ::testing::TestWithParam<bool> {};

TEST_P(TrayClose, RemovesTheIconBeforeTheProgramEnds) {
    const bool minimised = GetParam();
    Generale::TrayActive = false;
    FormHarness harness;
    std::vector<std::size_t> callsAtEnd;
    const platform::FormsRuntime runtime =
        runtimeEndingWith([&] { callsAtEnd.push_back(harness.shell.notifyCalls.size()); });
    shell::OwnGuard guard(harness.ras, harness.power, runtime);
    frmMain form({guard, harness.shell, harness.cursor, runtime});
    form.show();
    if (minimised) form.cmdMinw_Click();

    form.close();

    const auto& calls = harness.shell.notifyCalls;
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().message, 2U);
    EXPECT_EQ(calls.size(), minimised ? 2U : 1U);
    EXPECT_EQ(callsAtEnd, std::vector<std::size_t>{calls.size()});
    EXPECT_FALSE(Generale::TrayActive);
}

INSTANTIATE_TEST_SUITE_P(WindowStates, TrayClose, ::testing::Values(true, false),
                         [](const auto& test) { return test.param ? "Minimised" : "Shown"; });

// The desktop's tray host goes away while the window hides behind its icon.
TEST(TrayHostLeaving, BringsTheHiddenWindowBackMinimisedForTheWindowList) {
    Generale::TrayActive = false;
    bool trayThere = true;
    platform::linux_backend::QtShell shell([&trayThere] { return trayThere; },
                                           std::chrono::milliseconds(10));
    FormHarness harness;
    const platform::FormsRuntime runtime = runtimeEndingWith([] {});
    shell::OwnGuard guard(harness.ras, harness.power, runtime);
    frmMain form({guard, shell, harness.cursor, runtime});
    form.show();
    form.cmdMinw_Click();
    ASSERT_FALSE(form.isVisible());
    ASSERT_TRUE(Generale::TrayActive);

    trayThere = false;

    EXPECT_TRUE(QTest::qWaitFor([&form] { return form.isVisible(); }, 5000));
    EXPECT_TRUE(form.windowState().testFlag(Qt::WindowMinimized));
    EXPECT_FALSE(Generale::TrayActive);

    // Restored from the window list, then minimised again with still no tray: it stays there.
    form.setWindowState(Qt::WindowNoState);
    form.cmdMinw_Click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(Generale::TrayActive);
}

}  // namespace
