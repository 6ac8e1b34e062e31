// SPDX-License-Identifier: MIT
#include "text/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each case pairs a raw string with the text `printableText` must return for it, and one
// parameterised test compares the two for exact equality.
struct Text {
    const char* name;
    QString given;
    QString shown;
};

// GoogleTest finds this overload through the argument's namespace, so a failing case is reported
// by its name instead of as raw bytes.
void PrintTo(const Text& text, std::ostream* out) {
    *out << text.name;
}

class PrintableText : public ::testing::TestWithParam<Text> {};

TEST_P(PrintableText, KeepsWhatPrintsAndEscapesTheRest) {
    EXPECT_EQ(shell::printableText(GetParam().given), GetParam().shown);
}

// Half of a surrogate pair cannot be written as an escape in a string literal, so the case below
// joins it on at run time.
const QChar kLoneHighSurrogate(0xD83D);

INSTANTIATE_TEST_SUITE_P(
    Characters, PrintableText,
    ::testing::Values(
        Text{"Plain", QStringLiteral("Casa Ufficio"), QStringLiteral("Casa Ufficio")},
        Text{"Accents", QStringLiteral("Caffè «Sì» ñ"), QStringLiteral("Caffè «Sì» ñ")},
        Text{"Markup", QStringLiteral("<b>&amp;</b>"), QStringLiteral("<b>&amp;</b>")},
        Text{"Empty", QString(), QString()},
        Text{"LineBreaks", QStringLiteral("a\nb\rc"), QStringLiteral("a\\u000ab\\u000dc")},
        Text{"TerminalEscape", QStringLiteral("\x1b[2J\x1b]0;x\x07"),
             QStringLiteral("\\u001b[2J\\u001b]0;x\\u0007")},
        Text{"Nul", QString(QChar(0)) + u'x', QStringLiteral("\\u0000x")},
        Text{"Tab", QStringLiteral("a\tb"), QStringLiteral("a\\u0009b")},
        Text{"C1Control", QString(QChar(0x9b)) + u'x', QStringLiteral("\\u009bx")},
        Text{"RightToLeftOverride", QStringLiteral("file\u202Etxt.exe"),
             QStringLiteral("file\\u202etxt.exe")},
        Text{"ZeroWidthSpace", QStringLiteral("Ca\u200Bsa"), QStringLiteral("Ca\\u200bsa")},
        Text{"LineSeparator", QStringLiteral("a\u2028b\u2029"), QStringLiteral("a\\u2028b\\u2029")},
        Text{"BeyondTheFirstPlane", QStringLiteral("Casa \U0001F3E0"),
             QStringLiteral("Casa \U0001F3E0")},
        Text{"FormatBeyondTheFirstPlane", QStringLiteral("a\U000E0001b"),
             QStringLiteral("a\\U000e0001b")},
        Text{"LoneSurrogate", QStringLiteral("a") + kLoneHighSurrogate + u'b',
             QStringLiteral("a\\ud83db")}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
