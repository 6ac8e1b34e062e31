// SPDX-License-Identifier: MIT
// The runtime folder is taken only when it is fit for the single instance's lock and socket.

#include "desktop/runtime_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <string>

namespace {

using desktop::RuntimeFolder;

constexpr uid_t kNobody = 65534;

// The name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores. The value comes from a function because the cases are listed before any test runs,
// when the temporary folder does not exist yet.
struct FolderCase {
    std::string name;
    // Makes what the case needs under `base` and gives the value of XDG_RUNTIME_DIR.
    std::function<QString(const QString& base)> variable;
    QString problem;  // contained in problem(), "%1" standing for the value
    bool needsRoot = false;
};

// The mode is set by chmod() after the folder is made, because the modes given at creation are cut
// down by the process's umask; 0770 or 0777 could otherwise come out narrower than the case asks
// for.
QString folderWithMode(const QString& base, mode_t mode) {
    const QString folder = base + QStringLiteral("/runtime");
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), mode);
    return folder;
}

std::vector<FolderCase> unfitFolders() {
    return {
        {"Unset", [](const QString&) { return QString(); }, QStringLiteral("non è impostata")},
        {"Relative", [](const QString&) { return QStringLiteral("run/user/1000"); },
         QStringLiteral("non è un percorso assoluto: «%1»")},
        {"Missing", [](const QString& base) { return base + QStringLiteral("/none"); },
         QStringLiteral("«%1» non esiste")},
        {"AFile",
         [](const QString& base) {
             // Opening for writing creates the file, and the QFile closes it on return; only the
             // path has to last.
             QFile file(base + QStringLiteral("/file"));
             file.open(QIODevice::WriteOnly);
             return file.fileName();
         },
         QStringLiteral("«%1» non è una cartella")},
        {"OpenToEveryone", [](const QString& base) { return folderWithMode(base, 0755); },
         QStringLiteral("«%1» è aperta ad altri utenti (permessi 0755 invece di 0700)")},
        {"OpenToTheGroup", [](const QString& base) { return folderWithMode(base, 0770); },
         QStringLiteral("(permessi 0770 invece di 0700)")},
        {"EnterableByOthers", [](const QString& base) { return folderWithMode(base, 0701); },
         QStringLiteral("(permessi 0701 invece di 0700)")},
        // A name that looks like a placeholder is named whole, never filled in.
        {"NamedLikeAPlaceholder",
         [](const QString& base) {
             // If the message were built by chained arg() calls, the first would insert this path
             // and the next would take its "%2" for a placeholder, turning "/run %2" into "/run
             // 0755".
             const QString folder = base + QStringLiteral("/run %2");
             QDir().mkpath(folder);
             ::chmod(QFile::encodeName(folder).constData(), 0755);
             return folder;
         },
         QStringLiteral("«%1» è aperta ad altri utenti (permessi 0755 invece di 0700)")},
        {"AnotherUsers",
         [](const QString& base) {
             // The mode is the accepted 0700, so the owner is the only thing wrong with this
             // folder. Should chown() fail, the folder still belongs to the user and the test's
             // expectations fail.
             const QString folder = folderWithMode(base, 0700);
             [[maybe_unused]] const int changed =
                 ::chown(QFile::encodeName(folder).constData(), kNobody, kNobody);
             return folder;
         },
         QStringLiteral("«%1» non appartiene all'utente"), true},
    };
}

class UnfitRuntimeFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(UnfitRuntimeFolder, IsNotTakenAndTheProblemNamesIt) {
    // Checked before the case's function is called, since only root can give the folder to another
    // user.
    if (GetParam().needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a folder away";
    const QTemporaryDir base;
    const QString variable = GetParam().variable(base.path());

    const RuntimeFolder folder(variable);

    EXPECT_TRUE(folder.path().isEmpty()) << folder.path().toStdString();
    // Only texts with a placeholder go through arg(), which warns when it finds none to replace;
    // "non è impostata" is compared as it stands. The single arg() call leaves a "%2" inside the
    // value untouched.
    const QString problem =
        GetParam().problem.contains(u'%') ? GetParam().problem.arg(variable) : GetParam().problem;
    EXPECT_TRUE(folder.problem().contains(problem)) << folder.problem().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Folders, UnfitRuntimeFolder, ::testing::ValuesIn(unfitFolders()),
                         [](const auto& test) { return test.param.name; });

TEST(RuntimeFolderTest, AFolderOfTheUsersOwnClosedToOthersIsTaken) {
    const QTemporaryDir base;
    const QString variable = folderWithMode(base.path(), 0700);

    const RuntimeFolder folder(variable);

    EXPECT_TRUE(folder.problem().isEmpty()) << folder.problem().toStdString();
    // Compared in canonical form because the temporary folder may itself be reached through a
    // link.
    EXPECT_EQ(folder.path(), QDir(variable).canonicalPath());
}

// The checks and the lock go to the same folder, whatever the link is later turned into.
TEST(RuntimeFolderTest, ALinkIsTakenAsTheFolderItLeadsTo) {
    const QTemporaryDir base;
    const QString target = folderWithMode(base.path(), 0700);
    const QString link = base.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(target, link));

    const RuntimeFolder folder(link);

    // The link leads to a 0700 folder, so it is accepted, but path() has to give the target and
    // not the link's own name.
    EXPECT_TRUE(folder.problem().isEmpty()) << folder.problem().toStdString();
    EXPECT_EQ(folder.path(), QDir(target).canonicalPath());
}

TEST(RuntimeFolderTest, ALinkToAFolderOpenToOthersIsNotTaken) {
    const QTemporaryDir base;
    const QString link = base.filePath(QStringLiteral("link"));
    // Same arrangement as the accepted link, except for the mode of the folder behind it: a link
    // does not get an open folder accepted.
    ASSERT_TRUE(QFile::link(folderWithMode(base.path(), 0777), link));

    const RuntimeFolder folder(link);

    EXPECT_TRUE(folder.path().isEmpty());
    EXPECT_TRUE(folder.problem().contains(QStringLiteral("permessi 0777")))
        << folder.problem().toStdString();
}

TEST(RuntimeFolderTest, FromTheEnvironmentIsXdgRuntimeDir) {
    const QTemporaryDir base;
    const QString variable = folderWithMode(base.path(), 0700);
    const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(variable));
    // Both objects are built before anything is checked, so set.path() is read after the variable
    // has changed and must still give the folder found at construction.
    const RuntimeFolder set = RuntimeFolder::fromEnvironment();
    qunsetenv("XDG_RUNTIME_DIR");
    const RuntimeFolder unset = RuntimeFolder::fromEnvironment();
    qputenv("XDG_RUNTIME_DIR", before);

    EXPECT_EQ(set.path(), QDir(variable).canonicalPath());
    EXPECT_TRUE(unset.path().isEmpty());
    // An unset variable is reported as a problem naming it; no other folder is taken in its place.
    EXPECT_TRUE(unset.problem().contains(QStringLiteral("XDG_RUNTIME_DIR")));
}

}  // namespace
