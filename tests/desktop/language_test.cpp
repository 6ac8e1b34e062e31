// SPDX-License-Identifier: MIT
// Which language the program speaks for the user's preferences: Italian as written for the C
// locale and every Italian one, English for every other, preferences followed in order.

#include "text/language.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <ostream>

namespace {

struct Choice {
    const char* name;
    QStringList preferred;
    const char* translation;  // empty: the program's own Italian
};

void PrintTo(const Choice& given, std::ostream* out) {
    *out << given.name;
}

class LanguageChoice : public ::testing::TestWithParam<Choice> {};

TEST_P(LanguageChoice, FollowsThePreferencesInOrder) {
    const desktop::Language language(GetParam().preferred);
    EXPECT_EQ(language.translation(), QString::fromUtf8(GetParam().translation));
}

INSTANTIATE_TEST_SUITE_P(Preferences, LanguageChoice,
                         ::testing::Values(Choice{"CLocale", {"C"}, ""},
                                           Choice{"Posix", {"POSIX"}, ""},
                                           Choice{"Italian", {"it-IT", "it"}, ""},
                                           Choice{"SwissItalian", {"it_CH"}, ""},
                                           Choice{"English", {"en-US"}, "en"},
                                           Choice{"BritishEnglish", {"en-GB", "en"}, "en"},
                                           Choice{"German", {"de-DE", "de"}, "en"},
                                           Choice{"GermanThenItalian", {"de", "it"}, ""},
                                           Choice{"GermanThenFrench", {"de", "fr"}, "en"},
                                           Choice{"ItalianThenEnglish", {"it", "en"}, ""},
                                           Choice{"NoPreference", {}, ""}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(Language, InstalledEnglishTranslatesTheTextsAndLeavesWhenDestroyed) {
    const QString italian = QStringLiteral("la cartella di esecuzione %1 non esiste");
    {
        desktop::Language english({QStringLiteral("en-US")});
        english.install();
        EXPECT_EQ(QCoreApplication::translate("desktop", "la cartella di esecuzione %1 non esiste"),
                  QStringLiteral("the runtime folder %1 does not exist"));
    }
    EXPECT_EQ(QCoreApplication::translate("desktop", "la cartella di esecuzione %1 non esiste"),
              italian);
}

TEST(Language, TheProgramsOwnInstallsNothing) {
    desktop::Language italian({QStringLiteral("it-IT")});
    italian.install();
    EXPECT_EQ(QCoreApplication::translate("desktop", "la cartella di esecuzione %1 non esiste"),
              QStringLiteral("la cartella di esecuzione %1 non esiste"));
}

}  // namespace
