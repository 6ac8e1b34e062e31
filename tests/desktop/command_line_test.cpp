// SPDX-License-Identifier: MIT
#include "desktop/command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using desktop::CommandLine;

struct Arguments {
    std::string name;
    QStringList arguments;  // after the program's name
    bool runs;
    bool minimized;
    int status;          // when it does not run
    QString textStarts;  // the start of what is printed
};

class CommandLines : public ::testing::TestWithParam<Arguments> {};

TEST_P(CommandLines, AreReadByTheUsualConventions) {
    const Arguments& given = GetParam();

    const CommandLine commandLine(QStringList{QStringLiteral("dialsentry")} + given.arguments);

    ASSERT_EQ(!commandLine.exit().has_value(), given.runs);
    if (given.runs) {
        EXPECT_EQ(commandLine.startsMinimized(), given.minimized);
        return;
    }
    EXPECT_EQ(commandLine.exit()->status, given.status);
    EXPECT_TRUE(commandLine.exit()->text.startsWith(given.textStarts))
        << commandLine.exit()->text.toStdString();
    EXPECT_TRUE(commandLine.exit()->text.endsWith(u'\n'));
}

const QString kUsage = QStringLiteral("Uso: dialsentry [opzioni]\n");
const QString kVersion = QStringLiteral("Dialsentry 2.0\n");

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLines,
    ::testing::Values(
        Arguments{"Nothing", {}, true, false, 0, {}},
        Arguments{"Minimized", {QStringLiteral("--minimized")}, true, true, 0, {}},
        Arguments{"MinimizedTwice",
                  {QStringLiteral("--minimized"), QStringLiteral("--minimized")},
                  true,
                  true,
                  0,
                  {}},
        Arguments{"Help", {QStringLiteral("--help")}, false, false, 0, kUsage},
        Arguments{"ShortHelp", {QStringLiteral("-h")}, false, false, 0, kUsage},
        Arguments{"HelpWins",
                  {QStringLiteral("--minimized"), QStringLiteral("-h")},
                  false,
                  false,
                  0,
                  kUsage},
        Arguments{"Version", {QStringLiteral("--version")}, false, false, 0, kVersion},
        Arguments{"ShortVersion", {QStringLiteral("-v")}, false, false, 0, kVersion},
        Arguments{"UnknownLong",
                  {QStringLiteral("--hepl")},
                  false,
                  false,
                  2,
                  QStringLiteral("dialsentry: opzione sconosciuta: --hepl\n")},
        Arguments{"UnknownShort",
                  {QStringLiteral("-x")},
                  false,
                  false,
                  2,
                  QStringLiteral("dialsentry: opzione sconosciuta: -x\n")},
        Arguments{"UnknownBesideHelp",
                  {QStringLiteral("--help"), QStringLiteral("--nessuna")},
                  false,
                  false,
                  2,
                  QStringLiteral("dialsentry: opzione sconosciuta: --nessuna\n")},
        Arguments{"SingleDashWord",
                  {QStringLiteral("-minimized")},
                  false,
                  false,
                  2,
                  QStringLiteral("dialsentry: opzione sconosciuta: -m\n")},
        Arguments{"ValueForAFlag",
                  {QStringLiteral("--minimized=yes")},
                  false,
                  false,
                  2,
                  QStringLiteral("dialsentry: l'opzione --minimized non accetta valori\n")},
        Arguments{"Argument",
                  {QStringLiteral("Dialsentry.dat")},
                  false,
                  false,
                  2,
                  QStringLiteral("dialsentry: argomento inatteso: Dialsentry.dat\n")},
        Arguments{"ArgumentAfterDoubleDash",
                  {QStringLiteral("--"), QStringLiteral("--help")},
                  false,
                  false,
                  2,
                  QStringLiteral("dialsentry: argomento inatteso: --help\n")}),
    [](const auto& test) { return test.param.name; });

TEST(CommandLineText, AMistakeSaysWhereToFindTheOptions) {
    const CommandLine commandLine({QStringLiteral("dialsentry"), QStringLiteral("--hepl")});

    ASSERT_TRUE(commandLine.exit());
    EXPECT_TRUE(commandLine.exit()->text.endsWith(
        QStringLiteral("Per l'elenco delle opzioni: dialsentry --help\n")));
}

TEST(CommandLineText, TheHelpListsEveryOptionInItalian) {
    const CommandLine commandLine({QStringLiteral("dialsentry"), QStringLiteral("--help")});

    ASSERT_TRUE(commandLine.exit());
    const QStringList lines = commandLine.exit()->text.split(u'\n');
    const auto lineOf = [&lines](const QString& names) {
        for (const QString& line : lines) {
            if (line.startsWith(QStringLiteral("  ") + names + QStringLiteral("  "))) return line;
        }
        return QString();
    };
    EXPECT_TRUE(lineOf(QStringLiteral("-h, --help")).endsWith(QStringLiteral("ed esce.")));
    EXPECT_TRUE(lineOf(QStringLiteral("-v, --version")).endsWith(QStringLiteral("ed esce.")));
    EXPECT_TRUE(lineOf(QStringLiteral("--minimized")).contains(QStringLiteral("area di notifica")));
    // The descriptions start in one column.
    EXPECT_EQ(lineOf(QStringLiteral("--minimized")).indexOf(QStringLiteral("Si avvia")),
              lineOf(QStringLiteral("-h, --help")).indexOf(QStringLiteral("Mostra")));
    EXPECT_FALSE(commandLine.exit()->text.contains(QStringLiteral("Displays")));
}

TEST(CommandLineArguments, AreDecodedAsFileNamesAre) {
    const char* const argv[] = {"dialsentry", "--minimized", "Caff\xc3\xa8"};

    EXPECT_EQ(CommandLine::argumentsOf(3, argv),
              (QStringList{QStringLiteral("dialsentry"), QStringLiteral("--minimized"),
                           QStringLiteral("Caffè")}));
}

}  // namespace
