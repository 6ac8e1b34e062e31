// SPDX-License-Identifier: MIT
// Around the making of the QApplication: Qt's fatal message becomes our sentence and status 1,
// and every other message reaches the handler in place once the display has opened.

#include "desktop/display_opening.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <cstdio>

namespace {

using desktop::DisplayOpening;

QStringList seen;

void keep(QtMsgType /*type*/, const QMessageLogContext& context, const QString& message) {
    seen << QStringLiteral("%1: %2").arg(QLatin1String(context.category), message);
}

TEST(DisplayOpeningTest, QtsMessagesReachTheHandlerInPlaceOnceTheDisplayOpened) {
    seen.clear();
    const QtMessageHandler before = qInstallMessageHandler(&keep);
    {
        const DisplayOpening opening(DisplayOpening::failureText(), [] {});
        qWarning("found no display yet");
        EXPECT_TRUE(seen.isEmpty()) << seen.join(u'\n').toStdString();
    }
    qWarning("after");
    qInstallMessageHandler(before);

    EXPECT_EQ(seen, (QStringList{QStringLiteral("default: found no display yet"),
                                 QStringLiteral("default: after")}));
}

// Qt's fatal message when no platform plugin starts: abort(), status 134, in Qt's own words.
TEST(DisplayOpeningDeathTest, AFatalMessageEndsWithOurSentenceAndStatusOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", ":97");
    EXPECT_EXIT(
        {
            const DisplayOpening opening(DisplayOpening::failureText(),
                                         [] { std::fputs("before the end\n", stderr); });
            qWarning("qt.qpa.xcb: could not connect to display");
            qFatal(
                "This application failed to start. Reinstalling the application may fix this "
                "problem.");
        },
        ::testing::ExitedWithCode(1),
        "^before the end\ndialsentry: impossibile avviare Dialsentry: nessuno schermo "
        "raggiungibile \\(QT_QPA_PLATFORM=xcb, DISPLAY=:97\\)\n$");
}

TEST(DisplayOpeningTest, TheSentenceNamesWhatWasLookedForAndNoControlCharacter) {
    qputenv("QT_QPA_PLATFORM", "wayland");
    qunsetenv("DISPLAY");
    qputenv("WAYLAND_DISPLAY", "wayland-\x1b[2J0");

    EXPECT_EQ(DisplayOpening::failureText(),
              QStringLiteral("dialsentry: impossibile avviare Dialsentry: nessuno schermo "
                             "raggiungibile (QT_QPA_PLATFORM=wayland, DISPLAY non impostata, "
                             "WAYLAND_DISPLAY=wayland-?[2J0)\n"));
}

}  // namespace
