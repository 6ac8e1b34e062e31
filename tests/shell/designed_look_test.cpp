// SPDX-License-Identifier: MIT
// The window keeps its designed colours, style and fonts under any desktop theme. Pictures of it
// taken under a dark theme must be, pixel for pixel, the pictures taken under none: the same
// program, fonts and raster engine draw both, so any difference at all is the theme reaching a
// control, and no tolerance is given.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <map>

#include "doubles/form_harness.h"

namespace {

// qt6ct's own dark colour scheme, a style other than the window's, and an italic serif font
// for applications, as a user of a dark desktop might have it.
constexpr char kQt6ctDarkConfig[] = R"([Appearance]
color_scheme_path=/usr/share/qt6ct/colors/darker.conf
custom_palette=true
style=%1

[Fonts]
fixed="DejaVu Sans Mono,11,-1,5,400,1,0,0,0,0,0,0,0,0,0,1"
general="DejaVu Serif,11,-1,5,400,1,0,0,0,0,0,0,0,0,0,1"
)";

struct Theme {
    const char* name;
    std::map<QString, QString> variables;
    const char* qt6ctStyle;  // writes the qt6ct configuration with this style; null: none
};

void PrintTo(const Theme& theme, std::ostream* out) {
    *out << theme.name;
}

struct Pictures {
    QImage sheet;     // the window's states, one below the other
    QString desktop;  // the application's palette and style, as window_pictures reports them
};

class UnderATheme : public ::testing::TestWithParam<Theme> {
  protected:
    // Photographs the window in a process of its own, with no desktop theme but `theme`.
    Pictures photograph(const QString& name, const Theme* theme) {
        const QString config = folder.filePath(name + QStringLiteral("-config"));
        QDir().mkpath(config + QStringLiteral("/qt6ct"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE",
                                     "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"}) {
            environment.remove(QString::fromLatin1(variable));
        }
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        if (theme != nullptr) {
            for (const auto& [variable, value] : theme->variables) {
                environment.insert(variable, value);
            }
            if (theme->qt6ctStyle != nullptr) {
                QFile file(config + QStringLiteral("/qt6ct/qt6ct.conf"));
                EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(QString::fromLatin1(kQt6ctDarkConfig)
                               .arg(QString::fromLatin1(theme->qt6ctStyle))
                               .toUtf8());
            }
        }

        const QString picture = folder.filePath(name + QStringLiteral(".png"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(WINDOW_PICTURES), {picture});
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return {QImage(picture).convertToFormat(QImage::Format_RGB32),
                QString::fromUtf8(process.readAllStandardOutput()).trimmed()};
    }

    QTemporaryDir folder;
};

// The number of pixels that differ, and the first of them.
std::pair<int, QPoint> differences(const QImage& a, const QImage& b) {
    int count = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) == b.pixel(x, y)) continue;
            if (count++ == 0) first = QPoint(x, y);
        }
    }
    return {count, first};
}

TEST_P(UnderATheme, TheWindowLooksExactlyAsWithoutOne) {
    const Pictures plain = photograph(QStringLiteral("plain"), nullptr);
    const Pictures themed = photograph(QStringLiteral("themed"), &GetParam());
    ASSERT_FALSE(plain.sheet.isNull());
    ASSERT_FALSE(themed.sheet.isNull());
    // The theme did reach the application, so the comparison below means something.
    ASSERT_NE(themed.desktop, plain.desktop) << "the theme did not load: is qt6ct installed?";

    ASSERT_EQ(themed.sheet.size(), plain.sheet.size());
    const auto [count, first] = differences(plain.sheet, themed.sheet);
    EXPECT_EQ(count, 0) << "first at " << first.x() << "," << first.y() << "; desktop "
                        << themed.desktop.toStdString() << "; pictures in "
                        << folder.path().toStdString();
    if (count != 0) folder.setAutoRemove(false);
}

INSTANTIATE_TEST_SUITE_P(
    DarkThemes, UnderATheme,
    ::testing::Values(Theme{"Qt6ctDarkPaletteWindowsStyleItalicFont",
                            {{QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("qt6ct")}},
                            "Windows"},
                      Theme{"Qt6ctDarkPaletteFusion",
                            {{QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("qt6ct")}},
                            "Fusion"},
                      Theme{"StyleOverride",
                            {{QStringLiteral("QT_STYLE_OVERRIDE"), QStringLiteral("Windows")}},
                            nullptr}),
    [](const auto& test) { return std::string(test.param.name); });

// A dark palette for the whole application, as a desktop theme would set it.
QPalette darkPalette() {
    QPalette palette(QColor(53, 53, 53));  // window and buttons
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(35, 35, 35));
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(142, 45, 197));
    return palette;
}

// Puts the application's style, palette and font back as they were.
class ApplicationTheme {
  public:
    ApplicationTheme()
        : style_(QApplication::style()->name()),
          palette_(QApplication::palette()),
          font_(QApplication::font()) {}
    ~ApplicationTheme() {
        QApplication::setStyle(style_);
        QApplication::setPalette(palette_);
        QApplication::setFont(font_);
    }

  private:
    QString style_;
    QPalette palette_;
    QFont font_;
};

TEST(DesignedLook, ADarkThemeTurnedOnWhileTheWindowIsOpenChangesNoPixel) {
    doubles::FormHarness harness;
    harness.ras.entries = {"Casa", "Ufficio"};
    frmMain& form = harness.load();
    form.lstConn->setCurrentRow(0);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QImage mainPanel = form.grab().toImage();
    form.cmdInfo_Click();
    const QImage infoPanel = form.grab().toImage();

    const ApplicationTheme restore;
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    QApplication::setPalette(darkPalette());
    QFont italicSerif(QStringLiteral("DejaVu Serif"), 12);
    italicSerif.setItalic(true);
    QApplication::setFont(italicSerif);
    QWidget ordinary;  // an ordinary widget does take the theme
    ASSERT_EQ(ordinary.palette().color(QPalette::Window), QColor(53, 53, 53));

    EXPECT_EQ(differences(infoPanel, form.grab().toImage()).first, 0);
    form.cmdMain_Click();
    EXPECT_EQ(differences(mainPanel, form.grab().toImage()).first, 0);
}

}  // namespace
