// SPDX-License-Identifier: MIT
// Which language the program speaks for the user's preferences: Italian as written for the C
// locale and every Italian one, English for every other, preferences followed in order.

#include "text/language.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <ostream>
#include <utility>
#include <vector>

namespace {

// Checks which translation desktop::Language chooses for a list of preferred locales, and what
// installing it does to QCoreApplication::translate. A table of Choice rows covers the choosing;
// two separate tests cover the installing, using one Italian source text that has an English
// translation.
struct Choice {
    const char* name;
    QStringList preferred;
    const char* translation;  // empty: the program's own Italian
};

// GoogleTest finds this through the namespace of Choice and uses it to show the parameter; without
// it the raw bytes would be printed.
void PrintTo(const Choice& given, std::ostream* out) {
    *out << given.name;
}

class LanguageChoice : public ::testing::TestWithParam<Choice> {};

TEST_P(LanguageChoice, FollowsThePreferencesInOrder) {
    const desktop::Language language(GetParam().preferred);
    EXPECT_EQ(language.translation(), QString::fromUtf8(GetParam().translation));
}

// The first preference the program can speak wins: "de", "it" skips German and gives Italian,
// while "de", "fr" finds neither and falls back on English. An empty list gives Italian, not that
// fallback.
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

// The C library's order: the first of LC_ALL, LC_MESSAGES and LANG that is set names the locale
// of messages, and a C locale is one whatever its codeset.
struct Environment {
    const char* name;
    std::vector<std::pair<const char*, const char*>> variables;
    bool cLocale;
};

void PrintTo(const Environment& given, std::ostream* out) {
    *out << given.name;
}

class MessagesLocale : public ::testing::TestWithParam<Environment> {};

TEST_P(MessagesLocale, IsTheCLocaleWhateverItsCodeset) {
    QProcessEnvironment environment;
    for (const auto& [name, value] : GetParam().variables)
        environment.insert(QString::fromUtf8(name), QString::fromUtf8(value));
    EXPECT_EQ(desktop::Language::isCLocale(desktop::Language::messagesLocale(environment)),
              GetParam().cLocale);
}

INSTANTIATE_TEST_SUITE_P(
    Variables, MessagesLocale,
    ::testing::Values(
        Environment{"Nothing", {}, true}, Environment{"C", {{"LANG", "C"}}, true},
        Environment{"CUtf8", {{"LANG", "C.UTF-8"}, {"LANGUAGE", "en"}}, true},
        Environment{"CUtf8Lowercase", {{"LANG", "C.utf8"}}, true},
        Environment{"Posix", {{"LANG", "POSIX"}}, true},
        Environment{"CWithAModifier", {{"LANG", "C@euro"}}, true},
        Environment{"Italian", {{"LANG", "it_IT.UTF-8"}}, false},
        Environment{"EmptyIsNotSet", {{"LC_ALL", ""}, {"LANG", "de_DE.UTF-8"}}, false},
        Environment{"LcAllFirst", {{"LC_ALL", "C.UTF-8"}, {"LANG", "de_DE"}}, true},
        Environment{"LcAllOverC", {{"LC_ALL", "de_DE"}, {"LANG", "C"}}, false},
        Environment{
            "LcMessagesBeforeLang", {{"LC_MESSAGES", "C.UTF-8"}, {"LANG", "en_US.UTF-8"}}, true},
        Environment{"CatalanIsNotC", {{"LANG", "ca_ES.UTF-8"}}, false},
        Environment{"ALookAlike", {{"LANG", "Cx.UTF-8"}}, false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Language, InstalledEnglishTranslatesTheTextsAndLeavesWhenDestroyed) {
    // The source text is its own key, so translate() returns it unchanged when no translator is
    // installed.
    const QString italian = QStringLiteral("la cartella di esecuzione %1 non esiste");
    {
        // The inner scope ends the object's life before the last check, which must find the
        // Italian again.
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
