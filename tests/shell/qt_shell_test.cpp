// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <vector>

#include "platform/linux/notification_icons.h"
#include "platform/linux/qt_cursor.h"
#include "platform/linux/qt_shell.h"
#include "platform/window_handles.h"

namespace {

using platform::linux_backend::NotificationIcons;
using platform::linux_backend::QtShell;
using namespace std::chrono_literals;

// A window the shell layer knows, noting what the layer tells it.
struct OwnerWindow {
    // The callbacks capture `this`, so the struct has to stay at one address for as long as its
    // handle is in use; the QObject member already rules out copying and moving it.
    OwnerWindow() {
        handle = platform::WindowHandles::instance().add(
            object, {.mouseMove = [this](int x, int y) { moves.emplace_back(x, y); },
                     .iconLost = [this] { ++iconsLost; },
                     .exitProgram = [this] { ++exits; },
                     .showHistory = [this] { ++histories; }});
    }
    // The handle is tied to this object's life and lapses when it is destroyed, with no call to
    // unregister it.
    QObject object;
    platform::Hwnd handle;
    // Holds the two arguments of each mouse move in order of arrival. For a click on the icon the
    // first carries the message number and the second is 0, as in {513, 0}.
    std::vector<std::pair<int, int>> moves;
    int iconsLost = 0;
    int exits = 0;
    int histories = 0;
};

// Builds a record with all three parts flagged as valid, which tests then spoil one field at a
// time. The tip must be shorter than `szTip`, since its terminator is copied too.
platform::NotifyIconDataA iconRecord(platform::Hwnd owner, platform::Hicon icon, const char* tip) {
    platform::NotifyIconDataA record{};
    record.cbSize = sizeof record;
    record.hWnd = owner;
    record.uID = 1;
    record.uFlags = platform::kNifMessage | platform::kNifIcon | platform::kNifTip;
    record.uCallbackMessage = platform::kWmMouseMove;
    record.hIcon = icon;
    // Blanks after the terminator, where zeros would otherwise be, expose a reader that takes the
    // whole field: its tip would end in a run of spaces.
    std::memset(record.szTip, ' ', sizeof record.szTip);
    std::memcpy(record.szTip, tip, std::strlen(tip) + 1);
    return record;
}

class NotifyIcons : public ::testing::Test {
  protected:
    // Searches the children of `icons` and keeps the visible ones, because a removed icon can stay
    // a child until its deferred deletion has run.
    QList<QSystemTrayIcon*> shownIcons() {
        QList<QSystemTrayIcon*> shown;
        for (QSystemTrayIcon* icon : icons.findChildren<QSystemTrayIcon*>()) {
            if (icon->isVisible()) shown << icon;
        }
        return shown;
    }

    // The callback given to `icons` reads this through `this` at each call, so a test can make the
    // tray host vanish by setting it to false.
    bool trayThere = true;
    NotificationIcons icons{[this] { return trayThere; }, 10ms};
    OwnerWindow owner;
    QIcon picture{QPixmap(16, 16)};
    platform::Hicon iconHandle = platform::WindowHandles::instance().iconHandle(picture);
    // Member initialisers run in declaration order, so `owner` and `iconHandle` must stay above
    // this line.
    platform::NotifyIconDataA record =
        iconRecord(owner.handle, iconHandle, " Quorvel - Dialsentry");
};

TEST_F(NotifyIcons, AnAddShowsOneIconWithThePictureAndTheTipUpToItsZero) {
    EXPECT_TRUE(icons.add(record));

    const QList<QSystemTrayIcon*> shown = shownIcons();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0]->toolTip(), QStringLiteral(" Quorvel - Dialsentry"));
    // QIcon has no equality operator; equal cache keys show that both refer to the same picture.
    EXPECT_EQ(shown[0]->icon().cacheKey(), picture.cacheKey());
}

TEST_F(NotifyIcons, ATipFillingTheWholeFieldIsReadToItsEnd) {
    // Overwrites the terminator as well, so only the size of the field can end the tip: 64
    // characters, all of them text.
    std::memset(record.szTip, 'q', sizeof record.szTip);

    ASSERT_TRUE(icons.add(record));

    ASSERT_EQ(shownIcons().size(), 1);
    EXPECT_EQ(shownIcons()[0]->toolTip(), QString(64, QLatin1Char('q')));
}

// An icon is identified by its window and `uID` together. Repeating the pair is refused, changing
// `uID` to 2 makes a second icon, and removing the first frees its pair to be added again.
TEST_F(NotifyIcons, OneIconPerWindowAndIdentifierUntilItIsDeleted) {
    ASSERT_TRUE(icons.add(record));
    EXPECT_FALSE(icons.add(record));
    platform::NotifyIconDataA second = record;
    second.uID = 2;
    EXPECT_TRUE(icons.add(second));
    EXPECT_EQ(shownIcons().size(), 2);

    EXPECT_TRUE(icons.remove(record));
    EXPECT_FALSE(icons.remove(record));
    EXPECT_EQ(shownIcons().size(), 1);
    EXPECT_TRUE(icons.add(record));
}

TEST_F(NotifyIcons, WithoutATrayHostNothingIsAdded) {
    trayThere = false;

    EXPECT_FALSE(icons.add(record));
    EXPECT_TRUE(shownIcons().isEmpty());
}

struct Activation {
    QSystemTrayIcon::ActivationReason reason;
    int message;  // 0: nothing reaches the window
};

class IconMouse : public NotifyIcons, public ::testing::WithParamInterface<Activation> {};

TEST_P(IconMouse, ReachesTheOwnerAsAMouseMoveAtTheMessageNumber) {
    ASSERT_TRUE(icons.add(record));

    // Emitting the signal by hand replaces a real click, so the test needs no desktop tray to
    // deliver one.
    Q_EMIT shownIcons()[0]->activated(GetParam().reason);

    if (GetParam().message == 0) {
        EXPECT_TRUE(owner.moves.empty());
    } else {
        // Comparing the whole list also proves that one activation is reported once, not as a
        // press followed by something else.
        EXPECT_EQ(owner.moves, (std::vector<std::pair<int, int>>{{GetParam().message, 0}}));
    }
}

INSTANTIATE_TEST_SUITE_P(Reasons, IconMouse,
                         ::testing::Values(Activation{QSystemTrayIcon::Trigger, 513},
                                           Activation{QSystemTrayIcon::DoubleClick, 515},
                                           Activation{QSystemTrayIcon::Context, 516},
                                           Activation{QSystemTrayIcon::MiddleClick, 519},
                                           Activation{QSystemTrayIcon::Unknown, 0}));

TEST_F(NotifyIcons, WithoutAValidCallbackMessageTheOwnerHearsNothing) {
    // `uCallbackMessage` keeps its usable number here; leaving out `kNifMessage` alone must be
    // enough to silence the icon.
    record.uFlags = platform::kNifIcon | platform::kNifTip;
    ASSERT_TRUE(icons.add(record));

    Q_EMIT shownIcons()[0]->activated(QSystemTrayIcon::Trigger);

    EXPECT_TRUE(owner.moves.empty());
}

// The callback removes the icon in the middle of that icon's own signal. Destroying it on the spot
// would delete the sender while it is still emitting, so its deletion has to wait.
TEST_F(NotifyIcons, TheOwnerMayDeleteTheIconWhileItsClickIsReported) {
    QObject window;
    bool removed = false;
    platform::NotifyIconDataA own{};
    const platform::Hwnd handle = platform::WindowHandles::instance().add(
        window, {.mouseMove = [&](int, int) { removed = icons.remove(own); },
                 .iconLost = {},
                 .exitProgram = {},
                 .showHistory = {}});
    // Filled in late because the record needs the handle, while the callback registered to get
    // that handle needs the record. The capture by reference lets the callback see the final
    // value.
    own = iconRecord(handle, iconHandle, "x");
    ASSERT_TRUE(icons.add(own));

    Q_EMIT shownIcons()[0]->activated(QSystemTrayIcon::Trigger);
    // No event loop is running in the test, so pending deletions are carried out explicitly before
    // the children are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(removed);
    EXPECT_TRUE(icons.findChildren<QSystemTrayIcon*>().isEmpty());
}

QStringList actionTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions()) texts << action->text();
    return texts;
}

// The order counts as well as the wording: the tests below trigger these entries by position 0, 1
// and 2.
TEST_F(NotifyIcons, ARightClickOffersShowHistoryAndExit) {
    ASSERT_TRUE(icons.add(record));

    const QMenu* menu = shownIcons()[0]->contextMenu();

    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(actionTexts(menu),
              (QStringList{QStringLiteral("Mostra"), QStringLiteral("Cronologia"),
                           QStringLiteral("Esci")}));
}

TEST_F(NotifyIcons, ShowReachesTheOwnerAsALeftPress) {
    ASSERT_TRUE(icons.add(record));

    shownIcons()[0]->contextMenu()->actions().at(0)->trigger();

    // The same pair as a `Trigger` activation gives, so the owner handles the menu entry and a
    // left click through one path.
    EXPECT_EQ(owner.moves, (std::vector<std::pair<int, int>>{{513, 0}}));
    EXPECT_EQ(owner.exits, 0);
    EXPECT_EQ(owner.histories, 0);
}

TEST_F(NotifyIcons, HistoryAsksTheOwnerForItsHistory) {
    ASSERT_TRUE(icons.add(record));

    shownIcons()[0]->contextMenu()->actions().at(1)->trigger();

    EXPECT_EQ(owner.histories, 1);
    EXPECT_EQ(owner.exits, 0);
    EXPECT_TRUE(owner.moves.empty());
}

TEST_F(NotifyIcons, ExitAsksTheOwnerToEndTheProgram) {
    ASSERT_TRUE(icons.add(record));

    shownIcons()[0]->contextMenu()->actions().at(2)->trigger();

    EXPECT_EQ(owner.exits, 1);
    EXPECT_EQ(owner.histories, 0);
    EXPECT_TRUE(owner.moves.empty());
}

TEST(NotifyIconsMenu, AnOwnerWithoutAHistoryIsOfferedNone) {
    QObject window;
    // An empty `showHistory` is what marks the owner as having no history. The entry is then left
    // out altogether, which moves "Esci" up from position 2 to 1.
    const platform::Hwnd handle = platform::WindowHandles::instance().add(
        window,
        {.mouseMove = [](int, int) {}, .iconLost = {}, .exitProgram = [] {}, .showHistory = {}});
    NotificationIcons icons([] { return true; });
    ASSERT_TRUE(icons.add(iconRecord(handle, 0, "tip")));

    const QMenu* menu = icons.findChildren<QSystemTrayIcon*>().at(0)->contextMenu();

    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(actionTexts(menu), (QStringList{QStringLiteral("Mostra"), QStringLiteral("Esci")}));
}

TEST_F(NotifyIcons, WithoutAValidCallbackMessageThereIsNoMenu) {
    // The message flag is still set, so it is the number itself that is not accepted. The icon is
    // added all the same, only without a menu.
    record.uCallbackMessage = platform::kWmLButtonDown;
    ASSERT_TRUE(icons.add(record));

    EXPECT_EQ(shownIcons()[0]->contextMenu(), nullptr);
}

// "Mostra" takes the icon away from inside the menu's own action; the menu goes with the icon
// once the action has returned.
TEST_F(NotifyIcons, TheMenuGoesWithItsIcon) {
    QObject window;
    platform::NotifyIconDataA own{};
    const platform::Hwnd handle = platform::WindowHandles::instance().add(
        window, {.mouseMove = [&](int, int) { icons.remove(own); },
                 .iconLost = {},
                 .exitProgram = {},
                 .showHistory = {}});
    own = iconRecord(handle, iconHandle, "x");
    ASSERT_TRUE(icons.add(own));
    // A QPointer turns null when its object is destroyed, which lets the test tell a menu that is
    // still alive from one already deleted.
    const QPointer<QMenu> menu = shownIcons()[0]->contextMenu();

    menu->actions().at(0)->trigger();
    // `trigger` runs the callback before it returns, so the icon has been removed by now, yet the
    // menu must outlive the action that was running inside it.
    ASSERT_FALSE(menu.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(menu.isNull());
    EXPECT_TRUE(icons.findChildren<QSystemTrayIcon*>().isEmpty());
}

TEST(NotifyIconsMenu, MenusGoWithTheIconsWhenTheShellLayerEnds) {
    OwnerWindow owner;
    QPointer<QMenu> menu;
    {
        // The inner scope ends the icons while the owner lives on. QSystemTrayIcon does not take
        // ownership of its context menu, so deleting the icon alone would leave the menu behind.
        // No deferred deletions are run afterwards: the menu must be gone when the scope closes.
        NotificationIcons icons([] { return true; });
        ASSERT_TRUE(icons.add(iconRecord(owner.handle, 0, "tip")));
        menu = icons.findChildren<QSystemTrayIcon*>().at(0)->contextMenu();
        ASSERT_FALSE(menu.isNull());
    }
    EXPECT_TRUE(menu.isNull());
}

TEST_F(NotifyIcons, WhenTheTrayHostGoesAwayTheIconIsDroppedAndItsOwnerTold) {
    ASSERT_TRUE(icons.add(record));

    trayThere = false;

    // Waiting this way keeps events running, so the loss can be noticed without any call from the
    // test. It returns as soon as the owner has been told, with two seconds as the limit.
    EXPECT_TRUE(QTest::qWaitFor([this] { return owner.iconsLost > 0; }, 2000));
    EXPECT_EQ(owner.iconsLost, 1);
    EXPECT_TRUE(shownIcons().isEmpty());
    // The record was forgotten along with the icon, so there is nothing left to remove.
    EXPECT_FALSE(icons.remove(record));
    // Leaves time for a second report to arrive, as the host is still absent; the owner must hear
    // of the loss only once.
    QTest::qWait(50);
    EXPECT_EQ(owner.iconsLost, 1);
}

// The calls build on each other: the second add fails because the first succeeded, and the second
// delete fails because the icon is already gone. A null record is answered with 0.
TEST(ShellNotify, MessageZeroAddsTwoDeletesAndNothingElseIsAnswered) {
    QtShell shell([] { return true; });
    OwnerWindow owner;
    const platform::NotifyIconDataA record = iconRecord(owner.handle, 0, "tip");

    EXPECT_EQ(shell.Shell_NotifyIconA(1, &record), 0);  // a modify is not offered
    EXPECT_EQ(shell.Shell_NotifyIconA(platform::kNimAdd, nullptr), 0);
    EXPECT_NE(shell.Shell_NotifyIconA(platform::kNimAdd, &record), 0);
    EXPECT_EQ(shell.Shell_NotifyIconA(platform::kNimAdd, &record), 0);
    EXPECT_NE(shell.Shell_NotifyIconA(platform::kNimDelete, &record), 0);
    EXPECT_EQ(shell.Shell_NotifyIconA(platform::kNimDelete, &record), 0);
}

TEST(ShellNotify, NoTrayHostNoIcon) {
    QtShell shell([] { return false; });
    OwnerWindow owner;
    const platform::NotifyIconDataA record = iconRecord(owner.handle, 0, "tip");

    EXPECT_EQ(shell.Shell_NotifyIconA(platform::kNimAdd, &record), 0);
}

TEST(WindowHandlesTable, HandlesAreDistinctStableAndLapseWithTheirWindow) {
    // The table is one instance shared by the tests in this process, so the checks compare handles
    // with each other and never expect a particular number.
    auto& handles = platform::WindowHandles::instance();
    auto window = std::make_unique<QObject>();
    const platform::Hwnd handle = handles.add(*window, {});
    const QIcon picture(QPixmap(8, 8));
    const platform::Hicon icon = handles.iconHandle(picture);

    EXPECT_NE(handle, 0U);
    EXPECT_NE(icon, handle);
    EXPECT_EQ(handles.find(window.get()), handle);
    EXPECT_EQ(handles.iconHandle(picture), icon);
    EXPECT_EQ(handles.icon(icon).cacheKey(), picture.cacheKey());
    // Zero stands for "no icon" in both directions: a null icon gets handle 0, and handle 0 gives
    // back a null icon.
    EXPECT_EQ(handles.iconHandle(QIcon()), 0U);
    EXPECT_TRUE(handles.icon(0).isNull());

    window.reset();
    EXPECT_FALSE(handles.window(handle).has_value());
}

// A stand-in xdg-open on PATH that writes each argument it gets, and its working folder, into a
// file, one NUL-terminated field each.
class ShellOpen : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(bin.isValid());
        const QString script = bin.filePath(QStringLiteral("xdg-open"));
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The script restores a usual PATH for itself, as the one it inherits holds only the
        // test's folder and `mv` would not be found. It writes to a ".part" file and renames it,
        // so once "xdg-open.args" exists it is complete.
        file.write(
            "#!/bin/sh\n"
            "PATH=/usr/bin:/bin\n"
            "out=\"$0.args\"\n"
            "{ printf '%s\\0' \"$PWD\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; }"
            " > \"$out.part\" && mv \"$out.part\" \"$out\"\n");
        file.close();
        // Without the owner's execute permission the script could not be started.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        savedPath = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8());
    }
    // The environment belongs to the whole process, so later tests would otherwise inherit the
    // temporary folder as their PATH.
    void TearDown() override { qputenv("PATH", savedPath); }

    // The working folder and the arguments xdg-open was started with, once it has run.
    QList<QByteArray> recorded() {
        const QString path = bin.filePath(QStringLiteral("xdg-open.args"));
        // The script runs as a separate process, so its file may appear some time after the call
        // has returned. On a timeout the list is empty, which fails the comparison in the caller.
        if (!QTest::qWaitFor([&] { return QFile::exists(path); }, 5000)) return {};
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        QList<QByteArray> fields = file.readAll().split('\0');
        // Each field ends in a NUL, so splitting leaves an empty piece after the last one:
        // "/home\0a\0" gives "/home", "a" and "".
        fields.removeLast();
        return fields;
    }

    QTemporaryDir bin;
    QByteArray savedPath;
    QtShell shell{[] { return false; }};
};

TEST_F(ShellOpen, HandsTheAddressToXdgOpenAsOneUntouchedArgument) {
    // Mixes a space, quotes and shell operators. If a shell were to interpret it, the address
    // would be split or altered, and `touch x` could leave a file behind.
    const char* address = "https://example.com/a b;$(touch x)&c'd\"`id`|e>f";

    EXPECT_EQ(shell.ShellExecuteA(0, "open", address, nullptr, nullptr, 1), 42U);

    // Exactly two fields, the folder and one argument, prove that the space did not split the
    // address.
    EXPECT_EQ(recorded(), (QList<QByteArray>{QDir::currentPath().toUtf8(), address}));
    EXPECT_FALSE(QFile::exists(bin.filePath(QStringLiteral("x"))));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("x"))));
}

TEST_F(ShellOpen, ADirectoryBecomesTheWorkingFolder) {
    QTemporaryDir folder;

    // A null operation is accepted like "open", and the "ignored" parameters must not turn up
    // among the recorded arguments.
    EXPECT_EQ(shell.ShellExecuteA(0, nullptr, "mailto:info@example.com", "ignored",
                                  folder.path().toUtf8().constData(), 1),
              42U);

    // The script reports its folder with symbolic links resolved, so the expected path is resolved
    // as well in case the temporary folder lies behind one.
    EXPECT_EQ(recorded(), (QList<QByteArray>{QDir(folder.path()).canonicalPath().toUtf8(),
                                             "mailto:info@example.com"}));
}

struct Refusal {
    const char* name;
    const char* operation;
    const char* file;
    bool opener;
    std::uint32_t answer;
};

class ShellOpenRefusals : public ShellOpen, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ShellOpenRefusals, AnswersAnErrorAndStartsNothing) {
    if (!GetParam().opener) QFile::remove(bin.filePath(QStringLiteral("xdg-open")));

    EXPECT_EQ(shell.ShellExecuteA(0, GetParam().operation, GetParam().file, nullptr, nullptr, 1),
              GetParam().answer);

    // A file that should not appear cannot be waited for, so a fixed pause gives a wrongly started
    // script time to write it.
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists(bin.filePath(QStringLiteral("xdg-open.args"))));
}

// Each case spoils one thing and leaves the rest valid, so the answer can be put down to it: 2 for
// a null or empty target, 31 for an unknown operation or a missing xdg-open.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShellOpenRefusals,
    ::testing::Values(Refusal{"UnknownOperation", "print", "https://example.com/", true, 31},
                      Refusal{"NoTarget", "open", nullptr, true, 2},
                      Refusal{"EmptyTarget", "open", "", true, 2},
                      Refusal{"NoXdgOpen", "open", "https://example.com/", false, 31}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(CursorPosition, IsTheScreenPositionInPixels) {
    platform::linux_backend::QtCursor cursor;
    QCursor::setPos(123, 45);
    QTest::qWait(20);
    // Starts at values that differ from the position set above, so a call that reports success
    // without filling in the point fails the test.
    platform::Point point{-1, -1};

    EXPECT_NE(cursor.GetCursorPos(&point), 0);
    EXPECT_EQ(point.x, 123);
    EXPECT_EQ(point.y, 45);
}

}  // namespace
