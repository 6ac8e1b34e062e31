// SPDX-License-Identifier: MIT
// Qt's own texts in the window, the time fields' context menu, come in the window's language, as
// the window's own texts do, wherever Qt's catalogue of that language is installed.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QStringList>
#include <memory>
#include <ostream>
#include <string>

#include "text/language.h"
#include "doubles/form_harness.h"

namespace {

struct Menu {
    const char* name;
    QStringList preferred;
    QStringList entries;  // without their shortcuts
};

void PrintTo(const Menu& menu, std::ostream* out) {
    *out << menu.name;
}

QStringList entriesOf(const QMenu& menu) {
    QStringList entries;
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator()) entries << action->text().section(u'\t', 0, 0);
    }
    return entries;
}

class TimeFieldMenu : public ::testing::TestWithParam<Menu> {};

TEST_P(TimeFieldMenu, IsInTheWindowsLanguage) {
    desktop::Language language(GetParam().preferred);
    if (language.translation().isEmpty() && !language.hasQtsTexts())
        GTEST_SKIP() << "Qt's Italian catalogue (qt6-translations-l10n) is not installed";
    language.install();
    doubles::FormHarness harness;
    frmMain& form = harness.load();

    for (QLineEdit* field : {form.txtTime, form.txtShut}) {
        const std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
        EXPECT_EQ(entriesOf(*menu), GetParam().entries) << field->objectName().toStdString();
    }
}

const QStringList kItalian = {QStringLiteral("Ann&ulla"),       QStringLiteral("&Rifai"),
                              QStringLiteral("&Taglia"),        QStringLiteral("&Copia"),
                              QStringLiteral("&Incolla"),       QStringLiteral("Elimina"),
                              QStringLiteral("Seleziona tutto")};
const QStringList kEnglish = {QStringLiteral("&Undo"),     QStringLiteral("&Redo"),
                              QStringLiteral("Cu&t"),      QStringLiteral("&Copy"),
                              QStringLiteral("&Paste"),    QStringLiteral("Delete"),
                              QStringLiteral("Select All")};

INSTANTIATE_TEST_SUITE_P(Languages, TimeFieldMenu,
                         ::testing::Values(Menu{"Italian", {"it-IT", "it"}, kItalian},
                                           Menu{"CLocale", {"C"}, kItalian},
                                           Menu{"English", {"en-US"}, kEnglish},
                                           Menu{"German", {"de-DE"}, kEnglish}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
