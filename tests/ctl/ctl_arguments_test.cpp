// SPDX-License-Identifier: MIT
// dialsentryctl's command line: each right line read as what it asks, each wrong one a mistake.

#include "ctl_arguments.h"

#include <gtest/gtest.h>

namespace {

using ctl::CtlArguments;
using Command = CtlArguments::Command;
using Which = CtlArguments::Which;

struct RightLine {
    QStringList words;
    Command command;
    bool json;
    int count;
    Which which;
    std::optional<QString> time;
};

TEST(CtlArguments, EachRightLineIsReadAsWhatItAsks) {
    const std::vector<RightLine> lines{
        {{"status"}, Command::Status, false, 100, Which::HangUp, {}},
        {{"--json", "status"}, Command::Status, true, 100, Which::HangUp, {}},
        {{"list", "--json"}, Command::List, true, 100, Which::HangUp, {}},
        {{"history"}, Command::History, false, 100, Which::HangUp, {}},
        {{"history", "7", "--json"}, Command::History, true, 7, Which::HangUp, {}},
        {{"hang-up"}, Command::Act, false, 100, Which::HangUp, {}},
        {{"schedule", "hang-up", "22:30"}, Command::Schedule, false, 100, Which::HangUp, "22:30"},
        {{"schedule", "power-off", "7:05"},
         Command::Schedule,
         false,
         100,
         Which::PowerOff,
         "07:05"},
        {{"schedule", "power-off", "off"}, Command::Schedule, false, 100, Which::PowerOff, {}},
        {{"reload"}, Command::Act, false, 100, Which::HangUp, {}},
        {{"snapshot"}, Command::Act, false, 100, Which::HangUp, {}},
        {{"allow", "Casa mia"}, Command::Act, false, 100, Which::HangUp, {}},
        {{"--help"}, Command::Help, false, 100, Which::HangUp, {}},
        {{"--version"}, Command::Version, false, 100, Which::HangUp, {}},
    };
    for (const RightLine& line : lines) {
        const CtlArguments read = CtlArguments::read(QStringList{"dialsentryctl"} + line.words);
        const std::string shown = line.words.join(' ').toStdString();
        EXPECT_TRUE(read.mistake.isEmpty()) << shown << ": " << read.mistake.toStdString();
        EXPECT_EQ(read.command, line.command) << shown;
        EXPECT_EQ(read.json, line.json) << shown;
        EXPECT_EQ(read.historyCount, line.count) << shown;
        if (line.command == Command::Act) {
            ASSERT_TRUE(read.action) << shown;
            EXPECT_EQ(QLatin1String(read.action->word), line.words.value(0)) << shown;
            EXPECT_EQ(read.name, line.words.value(1)) << shown;
        }
        if (line.command == Command::Schedule) {
            EXPECT_EQ(read.which, line.which) << shown;
            EXPECT_EQ(read.time, line.time) << shown;
        }
    }
}

TEST(CtlArguments, EachWrongLineIsAMistakeThatSaysWhat) {
    const std::vector<std::pair<QStringList, QString>> lines{
        {{}, "manca il comando"},
        {{"--json"}, "manca il comando"},
        {{"stato"}, "comando sconosciuto: «stato»"},
        {{"status", "now"}, "argomento in più: «now»"},
        {{"history", "0"}, "numero di eventi non valido: «0» (un intero da 1)"},
        {{"history", "+5"}, "numero di eventi non valido: «+5» (un intero da 1)"},
        {{"history", "5", "6"}, "argomento in più: «6»"},
        {{"schedule"}, "schedule vuole hang-up o power-off, poi HH:MM oppure off"},
        {{"schedule", "hang-up"}, "orario non valido: «» (HH:MM oppure off)"},
        {{"schedule", "hang-up", "24:00"}, "orario non valido: «24:00» (HH:MM oppure off)"},
        {{"schedule", "hang-up", "22:30", "x"}, "argomento in più: «x»"},
        {{"hang-up", "--json"}, "--json vale solo per status, list e history"},
        {{"allow"}, "allow vuole il nome di una voce"},
        {{"allow", "Casa", "Ufficio"}, "argomento in più: «Ufficio»"},
        {{"allow", "Casa", "--json"}, "--json vale solo per status, list e history"},
        {{"stato\x1b[2J"}, "comando sconosciuto: «stato\\u001b[2J»"},
    };
    for (const auto& [words, mistake] : lines) {
        EXPECT_EQ(CtlArguments::read(QStringList{"dialsentryctl"} + words).mistake, mistake)
            << words.join(' ').toStdString();
    }
}

}  // namespace
