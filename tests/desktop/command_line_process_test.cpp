// SPDX-License-Identifier: MIT
// The program itself given --help, --version or a mistake: it prints and ends without starting
// anything. It runs with no display at all, so a window, had one been made, would end it with a
// fault; from a folder of its own, so that a snapshot would show as Dialsentry.dat beside it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <ostream>
#include <string>

namespace {

struct Outcome {
    int status = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;
};

class ProgramCommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("app")));
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("runtime")));
        ASSERT_TRUE(QFile::setPermissions(runtime(),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ASSERT_TRUE(QFile::copy(QStringLiteral(DIALSENTRY_EXECUTABLE), program()));
    }

    QString program() const { return folder.filePath(QStringLiteral("app/dialsentry")); }
    QString runtime() const { return folder.filePath(QStringLiteral("runtime")); }

    Outcome run(const QStringList& arguments, const QString& standardOutput = {}) const {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        environment.insert(QStringLiteral("HOME"), folder.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        environment.insert(language);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        environment.insert(
            QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
            QStringLiteral("unix:path=") + folder.filePath(QStringLiteral("no-bus")));
        QProcess process;
        process.setProcessEnvironment(environment);
        if (!standardOutput.isEmpty()) process.setStandardOutputFile(standardOutput);
        process.start(program(), arguments);
        Outcome seen;
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
        }
        seen.crashed = process.exitStatus() == QProcess::CrashExit;
        seen.status = process.exitCode();
        seen.out = process.readAllStandardOutput();
        seen.err = process.readAllStandardError();
        return seen;
    }

    // Nothing of a run: no snapshot, no data folder, no lock.
    void expectNothingStarted() const {
        EXPECT_EQ(QDir(folder.filePath(QStringLiteral("app")))
                      .entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                  QStringList{QStringLiteral("dialsentry")});
        EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("home"))));
        EXPECT_TRUE(QDir(runtime()).isEmpty());
    }

    QTemporaryDir folder;
    QProcessEnvironment language;  // the user's language settings, over LANG=C.UTF-8
};

TEST_F(ProgramCommandLine, HelpPrintsAndEndsWithoutADisplay) {
    const Outcome seen = run({QStringLiteral("--help")});

    EXPECT_FALSE(seen.crashed);
    EXPECT_EQ(seen.status, 0);
    EXPECT_TRUE(seen.out.startsWith("Uso: dialsentry [opzioni]\n")) << seen.out.toStdString();
    EXPECT_TRUE(seen.out.contains("--minimized"));
    EXPECT_TRUE(seen.err.isEmpty()) << seen.err.toStdString();
    expectNothingStarted();
}

TEST_F(ProgramCommandLine, VersionPrintsAndEndsWithoutADisplay) {
    const Outcome seen = run({QStringLiteral("--version")});

    EXPECT_FALSE(seen.crashed);
    EXPECT_EQ(seen.status, 0);
    EXPECT_EQ(seen.out, "Dialsentry 2.0\n");
    EXPECT_TRUE(seen.err.isEmpty()) << seen.err.toStdString();
    expectNothingStarted();
}

TEST_F(ProgramCommandLine, AnUnknownOptionIsAClearErrorWithStatusTwo) {
    const Outcome seen = run({QStringLiteral("--minimised")});

    EXPECT_FALSE(seen.crashed);
    EXPECT_EQ(seen.status, 2);
    EXPECT_TRUE(seen.out.isEmpty()) << seen.out.toStdString();
    EXPECT_EQ(seen.err,
              "dialsentry: opzione sconosciuta: --minimised\n"
              "Per l'elenco delle opzioni: dialsentry --help\n");
    expectNothingStarted();
}

class UnwrittenOutput : public ProgramCommandLine,
                        public ::testing::WithParamInterface<const char*> {};

// Status 0 says the text was written; a full disk is a failure.
TEST_P(UnwrittenOutput, IsAFailureWithStatusOne) {
    const Outcome seen = run({QLatin1String(GetParam())}, QStringLiteral("/dev/full"));

    EXPECT_FALSE(seen.crashed);
    EXPECT_EQ(seen.status, 1);
    EXPECT_TRUE(seen.err.startsWith("dialsentry: errore di scrittura sullo standard output: "))
        << seen.err.toStdString();
    expectNothingStarted();
}

INSTANTIATE_TEST_SUITE_P(Options, UnwrittenOutput, ::testing::Values("--help", "--version"),
                         [](const auto& test) { return std::string(test.param).substr(2); });

// The environment above is one in which the program cannot run: what the cases above see is the
// command line's doing, not a start that failed quietly.
TEST_F(ProgramCommandLine, WithoutOptionsTheSameEnvironmentCannotStartTheProgram) {
    const Outcome seen = run({});

    EXPECT_TRUE(seen.crashed || seen.status != 0);
    EXPECT_TRUE(seen.out.isEmpty()) << seen.out.toStdString();
}

// The language of the help follows the user's: Italian for the C locale and the Italian ones,
// English for the others, $LANGUAGE first.
struct LanguageCase {
    const char* name;
    const char* lang;
    const char* languages;  // $LANGUAGE, or empty
    const char* firstLine;
};

void PrintTo(const LanguageCase& given, std::ostream* out) {
    *out << given.name;
}

class HelpLanguage : public ProgramCommandLine,
                     public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(HelpLanguage, IsTheUsersOrElseEnglish) {
    language.insert(QStringLiteral("LANG"), QString::fromUtf8(GetParam().lang));
    if (*GetParam().languages != 0) {
        language.insert(QStringLiteral("LANGUAGE"), QString::fromUtf8(GetParam().languages));
    }
    const Outcome seen = run({QStringLiteral("--help")});

    EXPECT_EQ(seen.status, 0);
    EXPECT_EQ(seen.out.left(seen.out.indexOf('\n')).toStdString(), GetParam().firstLine);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, HelpLanguage,
    ::testing::Values(
        LanguageCase{"C", "C.UTF-8", "", "Uso: dialsentry [opzioni]"},
        LanguageCase{"Italian", "it_IT.UTF-8", "", "Uso: dialsentry [opzioni]"},
        LanguageCase{"AmericanEnglish", "en_US.UTF-8", "", "Usage: dialsentry [options]"},
        LanguageCase{"German", "de_DE.UTF-8", "", "Usage: dialsentry [options]"},
        LanguageCase{"GermanThenItalian", "de_DE.UTF-8", "de:it", "Uso: dialsentry [opzioni]"},
        LanguageCase{"GermanThenFrench", "de_DE.UTF-8", "de:fr", "Usage: dialsentry [options]"},
        LanguageCase{"CWhateverLanguageSays", "C", "en", "Uso: dialsentry [opzioni]"},
        LanguageCase{"CUtf8WhateverLanguageSays", "C.UTF-8", "en", "Uso: dialsentry [opzioni]"},
        LanguageCase{"PosixWhateverLanguageSays", "POSIX", "de:en", "Uso: dialsentry [opzioni]"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
