// SPDX-License-Identifier: MIT
#include "text/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using desktop::CommandLine;

// One row of the option table. The boolean runs decides which other fields count: a row that runs
// is checked for minimized alone, one that does not is checked for status and textStarts, so the
// unused fields just hold placeholders.
struct Arguments {
    std::string name;
    QStringList arguments;  // after the program's name
    bool runs;
    bool minimized;
    int status;          // when it does not run
    // Compared as a prefix, so a help row pins the first line without repeating the whole option
    // list, and a mistake row pins its message but not the hint that follows.
    QString textStarts;  // the start of what is printed
};

class CommandLines : public ::testing::TestWithParam<Arguments> {};

TEST_P(CommandLines, AreReadByTheUsualConventions) {
    const Arguments& given = GetParam();

    // The constructor takes the whole list with the program's name first. The name is added here
    // so that a row holds only what the user types after it.
    const CommandLine commandLine(QStringList{QStringLiteral("dialsentry")} + given.arguments);

    // An exit value means the program prints and ends; without one it goes on to start. This has
    // to be an ASSERT, since the checks further down dereference exit(), which must not be done on
    // an empty optional.
    ASSERT_EQ(!commandLine.exit().has_value(), given.runs);
    if (given.runs) {
        EXPECT_EQ(commandLine.startsMinimized(), given.minimized);
        return;
    }
    EXPECT_EQ(commandLine.exit()->status, given.status);
    EXPECT_TRUE(commandLine.exit()->text.startsWith(given.textStarts))
        << commandLine.exit()->text.toStdString();
    // The prefix check cannot see how the text ends, so the closing newline is checked apart, for
    // help, version and mistakes alike.
    EXPECT_TRUE(commandLine.exit()->text.endsWith(u'\n'));
}

const QString kUsage = QStringLiteral("Uso: dialsentry [opzioni]\n");
const QString kVersion = QStringLiteral("Dialsentry 2.0\n");

// The rows also fix which rule wins. Help beats --minimized, but a mistake beats help: --help
// --nessuna ends with status 2. A single dash introduces short letters, so -minimized is refused
// at its first letter, as -m. After a bare -- nothing is an option, so --help there is an
// unexpected argument. Each row's name becomes part of its test's name, so it must be unique and
// hold only letters, digits or underscores.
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

struct HistoryArguments {
    std::string name;
    QStringList arguments;  // after the program's name
    // Empty both when --history is not given and when the row is a mistake; the mistake field
    // tells the two apart.
    std::optional<int> count;
    QString mistake;  // the start of the message when it is one
};

class HistoryCommandLines : public ::testing::TestWithParam<HistoryArguments> {};

TEST_P(HistoryCommandLines, AskForACountOfEventsFromOneUp) {
    const HistoryArguments& given = GetParam();

    const CommandLine commandLine(QStringList{QStringLiteral("dialsentry")} + given.arguments);

    // An empty mistake marks a row that must be accepted, so a row expecting an error must always
    // give some text here, or it would be checked as a valid one.
    if (given.mistake.isEmpty()) {
        EXPECT_FALSE(commandLine.exit().has_value());
        // Both sides may be empty: the row with no arguments requires no count at all, which
        // differs from a bare --history, where the count is 100.
        EXPECT_EQ(commandLine.historyCount(), given.count);
        return;
    }
    ASSERT_TRUE(commandLine.exit().has_value());
    EXPECT_EQ(commandLine.exit()->status, 2);
    EXPECT_TRUE(commandLine.exit()->text.startsWith(given.mistake))
        << commandLine.exit()->text.toStdString();
}

// Rows add the refused value to this prefix. Those for a leading space and for an empty value stop
// at the prefix, so they leave the way such a value is shown unchecked.
const QString kBadCount = QStringLiteral("dialsentry: numero di eventi non valido: ");

// The count must fit a 32-bit int: 2147483647 is accepted and 2147483648 is refused instead of
// wrapping to a negative number. Zero, a plus sign and a leading space are refused too, while
// leading zeros are dropped, so 007 gives 7. The value -3 starts with a dash, so it is reported as
// an unknown option and not as a bad count. Only one number is taken: in --history 5 6 the 6 is
// unexpected.
INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryCommandLines,
    ::testing::Values(
        HistoryArguments{"Without", {}, std::nullopt, {}},
        HistoryArguments{"Default", {QStringLiteral("--history")}, 100, {}},
        HistoryArguments{"Count", {QStringLiteral("--history"), QStringLiteral("5")}, 5, {}},
        HistoryArguments{"CountWithEquals", {QStringLiteral("--history=7")}, 7, {}},
        HistoryArguments{
            "LeadingZeros", {QStringLiteral("--history"), QStringLiteral("007")}, 7, {}},
        HistoryArguments{
            "Largest", {QStringLiteral("--history"), QStringLiteral("2147483647")}, 2147483647, {}},
        HistoryArguments{
            "BesideMinimized",
            {QStringLiteral("--minimized"), QStringLiteral("--history"), QStringLiteral("3")},
            3,
            {}},
        HistoryArguments{"Zero",
                         {QStringLiteral("--history"), QStringLiteral("0")},
                         std::nullopt,
                         kBadCount + QStringLiteral("0 (da 1 in su)\n")},
        HistoryArguments{"Word",
                         {QStringLiteral("--history"), QStringLiteral("tutti")},
                         std::nullopt,
                         kBadCount + QStringLiteral("tutti")},
        HistoryArguments{"Plus",
                         {QStringLiteral("--history"), QStringLiteral("+5")},
                         std::nullopt,
                         kBadCount + QStringLiteral("+5")},
        HistoryArguments{
            "Spaces", {QStringLiteral("--history"), QStringLiteral(" 5")}, std::nullopt, kBadCount},
        HistoryArguments{"TooLarge",
                         {QStringLiteral("--history"), QStringLiteral("2147483648")},
                         std::nullopt,
                         kBadCount + QStringLiteral("2147483648")},
        HistoryArguments{
            "EmptyAfterEquals", {QStringLiteral("--history=")}, std::nullopt, kBadCount},
        HistoryArguments{"Negative",
                         {QStringLiteral("--history"), QStringLiteral("-3")},
                         std::nullopt,
                         QStringLiteral("dialsentry: opzione sconosciuta: -3")},
        HistoryArguments{"TwoCounts",
                         {QStringLiteral("--history"), QStringLiteral("5"), QStringLiteral("6")},
                         std::nullopt,
                         QStringLiteral("dialsentry: argomento inatteso: 6\n")},
        HistoryArguments{"CountWithoutHistory",
                         {QStringLiteral("5")},
                         std::nullopt,
                         QStringLiteral("dialsentry: argomento inatteso: 5\n")},
        HistoryArguments{"ValueForAnotherFlag",
                         {QStringLiteral("--minimized=5")},
                         std::nullopt,
                         QStringLiteral("dialsentry: l'opzione --minimized non accetta valori")}),
    [](const auto& test) { return test.param.name; });

// The option after --history must not be swallowed as its count: that would give a bad count with
// status 2, where status 0 is expected here.
TEST(CommandLineText, HelpAndVersionWinOverTheHistory) {
    for (const QString& first : {QStringLiteral("--help"), QStringLiteral("--version")}) {
        const CommandLine commandLine(
            {QStringLiteral("dialsentry"), QStringLiteral("--history"), first});

        ASSERT_TRUE(commandLine.exit().has_value());
        EXPECT_EQ(commandLine.exit()->status, 0);
    }
}

// Complements the tables, which check how a mistake's text begins: here the hint must be its last
// line.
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
    // Finds an option's line by its exact names, with two spaces before and at least two after.
    // The trailing spaces keep a shorter name from matching: "--history" alone would not find
    // "--history [N]", where a single space follows.
    const auto lineOf = [&lines](const QString& names) {
        for (const QString& line : lines) {
            if (line.startsWith(QStringLiteral("  ") + names + QStringLiteral("  "))) return line;
        }
        // A missing option gives an empty string, on which the endsWith and contains checks below
        // fail.
        return QString();
    };
    EXPECT_TRUE(lineOf(QStringLiteral("-h, --help")).endsWith(QStringLiteral("ed esce.")));
    EXPECT_TRUE(lineOf(QStringLiteral("-v, --version")).endsWith(QStringLiteral("ed esce.")));
    EXPECT_TRUE(lineOf(QStringLiteral("--minimized")).contains(QStringLiteral("area di notifica")));
    EXPECT_TRUE(
        lineOf(QStringLiteral("--history [N]")).contains(QStringLiteral("ultimi N eventi")));
    // The names differ in length, 10 characters for "-h, --help" and 13 for "--history [N]", so
    // the first words of the descriptions line up only if the shorter name is padded by three more
    // spaces.
    EXPECT_EQ(lineOf(QStringLiteral("--history [N]")).indexOf(QStringLiteral("Stampa")),
              lineOf(QStringLiteral("-h, --help")).indexOf(QStringLiteral("Mostra")));
    // The descriptions start in one column.
    EXPECT_EQ(lineOf(QStringLiteral("--minimized")).indexOf(QStringLiteral("Si avvia")),
              lineOf(QStringLiteral("-h, --help")).indexOf(QStringLiteral("Mostra")));
    // Qt's command line parser describes its built-in help option in English, beginning with this
    // word; finding it would mean that a description was left untranslated.
    EXPECT_FALSE(commandLine.exit()->text.contains(QStringLiteral("Displays")));
}

TEST(CommandLineArguments, AreDecodedAsFileNamesAre) {
    // The last argument holds the two UTF-8 bytes of "è", which must come out as one character.
    // The array has no null pointer at its end, unlike the argv given to main, so reading must
    // stop at the count of 3.
    const char* const argv[] = {"dialsentry", "--minimized", "Caff\xc3\xa8"};

    EXPECT_EQ(CommandLine::argumentsOf(3, argv),
              (QStringList{QStringLiteral("dialsentry"), QStringLiteral("--minimized"),
                           QStringLiteral("Caffè")}));
}

}  // namespace
