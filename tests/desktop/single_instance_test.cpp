// SPDX-License-Identifier: MIT
// One instance per session: each SingleInstance here stands for one start of the program, in a
// runtime folder of the test's own.

#include "desktop/single_instance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

using desktop::SingleInstance;
using Claim = SingleInstance::Claim;

class OneInstance : public ::testing::Test {
  protected:
    QString path(const char* name) const { return runtime.filePath(QLatin1String(name)); }

    // A start that took the lock in another process, which then died without letting it go.
    void lockOfADeadInstance() {
        const QString lockPath = path("dialsentry.lock");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            QLockFile lock(lockPath);
            ::_exit(lock.tryLock(0) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_TRUE(QFile::exists(lockPath));
    }

    QTemporaryDir runtime;
};

TEST_F(OneInstance, TheFirstStartTakesTheLockAndALaterOneFindsItHeld) {
    SingleInstance first(runtime.path());
    SingleInstance second(runtime.path());

    EXPECT_EQ(first.claim(), Claim::Taken);
    EXPECT_EQ(second.claim(), Claim::HeldByAnother);
    EXPECT_TRUE(QFile::exists(path("dialsentry.lock")));
}

TEST_F(OneInstance, ALaterStartAsksTheRunningOneToShowItsWindow) {
    SingleInstance running(runtime.path());
    ASSERT_EQ(running.claim(), Claim::Taken);
    ASSERT_TRUE(running.listen()) << running.errorText().toStdString();
    QSignalSpy shown(&running, &SingleInstance::showRequested);
    SingleInstance later(runtime.path());
    ASSERT_EQ(later.claim(), Claim::HeldByAnother);

    EXPECT_TRUE(later.askToShow()) << later.errorText().toStdString();

    EXPECT_TRUE(shown.wait(5000));
    EXPECT_EQ(shown.size(), 1);
    // Only the user may reach the socket.
    EXPECT_EQ(QFileInfo(path("dialsentry.socket")).permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
}

TEST_F(OneInstance, EachLaterStartIsHeard) {
    SingleInstance running(runtime.path());
    ASSERT_EQ(running.claim(), Claim::Taken);
    ASSERT_TRUE(running.listen());
    QSignalSpy shown(&running, &SingleInstance::showRequested);

    for (int start = 0; start < 3; ++start) {
        SingleInstance later(runtime.path());
        ASSERT_EQ(later.claim(), Claim::HeldByAnother);
        ASSERT_TRUE(later.askToShow());
    }

    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.size() == 3; }, 5000));
}

TEST_F(OneInstance, ALockLeftByAnInstanceThatDiedIsTakenOver) {
    lockOfADeadInstance();
    // Its socket is left too.
    QFile(path("dialsentry.socket")).open(QIODevice::WriteOnly);

    SingleInstance next(runtime.path());
    EXPECT_EQ(next.claim(), Claim::Taken);
    ASSERT_TRUE(next.listen()) << next.errorText().toStdString();

    QSignalSpy shown(&next, &SingleInstance::showRequested);
    SingleInstance later(runtime.path());
    ASSERT_EQ(later.claim(), Claim::HeldByAnother);
    EXPECT_TRUE(later.askToShow());
    EXPECT_TRUE(shown.wait(5000));
}

TEST_F(OneInstance, ARequestOtherThanShowIsIgnored) {
    SingleInstance running(runtime.path());
    ASSERT_EQ(running.claim(), Claim::Taken);
    ASSERT_TRUE(running.listen());
    QSignalSpy shown(&running, &SingleInstance::showRequested);

    for (const QByteArray& request :
         {QByteArray("hide\n"), QByteArray("show"), QByteArray("shows\n"), QByteArray(4096, 'x')}) {
        QLocalSocket socket;
        socket.connectToServer(path("dialsentry.socket"));
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(request);
        ASSERT_TRUE(socket.waitForBytesWritten(5000));
        socket.disconnectFromServer();
    }
    SingleInstance later(runtime.path());
    ASSERT_EQ(later.claim(), Claim::HeldByAnother);
    ASSERT_TRUE(later.askToShow());

    ASSERT_TRUE(shown.wait(5000));
    QTest::qWait(100);
    EXPECT_EQ(shown.size(), 1);
}

TEST_F(OneInstance, AStartThatCannotReachTheRunningOneSaysSo) {
    SingleInstance running(runtime.path());
    ASSERT_EQ(running.claim(), Claim::Taken);  // holding the lock, but not listening
    SingleInstance later(runtime.path());
    ASSERT_EQ(later.claim(), Claim::HeldByAnother);

    EXPECT_FALSE(later.askToShow());
    EXPECT_TRUE(later.errorText().contains(path("dialsentry.socket")))
        << later.errorText().toStdString();
}

TEST_F(OneInstance, WithoutARuntimeFolderTheLockIsUnavailable) {
    SingleInstance none{QString()};
    EXPECT_EQ(none.claim(), Claim::Unavailable);
    EXPECT_FALSE(none.errorText().isEmpty());

    SingleInstance missing(path("no/such/folder"));
    EXPECT_EQ(missing.claim(), Claim::Unavailable);
    EXPECT_TRUE(missing.errorText().contains(path("no/such/folder")))
        << missing.errorText().toStdString();
}

TEST_F(OneInstance, TheRuntimeFolderIsXdgRuntimeDir) {
    EXPECT_EQ(SingleInstance::runtimeFolder(), qEnvironmentVariable("XDG_RUNTIME_DIR"));
}

}  // namespace
