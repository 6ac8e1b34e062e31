// SPDX-License-Identifier: MIT
// One instance per session: each SingleInstance here stands for one start of the program, in a
// runtime folder of the test's own.

#include "desktop/single_instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <future>

namespace {

using desktop::RuntimeFolder;
using desktop::SingleInstance;
using Claim = SingleInstance::Claim;

// A later start asks from a process of its own and waits for the answer, which the running
// instance gives from its event loop: here the asking runs on a thread of its own while this
// thread runs the loop.
bool askedWhileRunning(const std::function<bool()>& ask) {
    std::future<bool> answer = std::async(std::launch::async, ask);
    const bool done = QTest::qWaitFor(
        [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        15000);
    return done && answer.get();
}

class OneInstance : public ::testing::Test {
  protected:
    QString path(const char* name) const { return runtime.filePath(QLatin1String(name)); }
    RuntimeFolder folder() const { return RuntimeFolder(runtime.path()); }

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

    // A lock as an earlier process with this very process id left it: taken by this process, then
    // let go, and its contents put back with no process holding the file.
    void lockNamingThisProcess(const QByteArray& host = QSysInfo::machineHostName().toUtf8()) {
        const QString lockPath = path("dialsentry.lock");
        QByteArray contents;
        {
            QLockFile lock(lockPath);
            ASSERT_TRUE(lock.tryLock(0));
            QFile written(lockPath);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            contents = written.readAll();
        }
        QList<QByteArray> lines = contents.split('\n');
        ASSERT_GE(lines.size(), 3);
        ASSERT_EQ(lines[0].toLongLong(), QCoreApplication::applicationPid());
        lines[2] = host;
        QFile left(lockPath);
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.write(lines.join('\n'));
    }

    QTemporaryDir runtime;
};

// Both objects live in this process and name it in the lock: the one held stays held.
TEST_F(OneInstance, TheFirstStartTakesTheLockAndALaterOneFindsItHeld) {
    SingleInstance first(folder());
    SingleInstance second(folder());

    EXPECT_EQ(first.claim(), Claim::Taken);
    EXPECT_EQ(second.claim(), Claim::HeldByAnother);
    EXPECT_TRUE(QFile::exists(path("dialsentry.lock")));
}

TEST_F(OneInstance, ALaterStartAsksTheRunningOneToShowItsWindow) {
    SingleInstance running(folder());
    ASSERT_EQ(running.claim(), Claim::Taken);
    ASSERT_TRUE(running.listen()) << running.errorText().toStdString();
    QSignalSpy shown(&running, &SingleInstance::showRequested);
    SingleInstance later(folder());
    ASSERT_EQ(later.claim(), Claim::HeldByAnother);

    ASSERT_TRUE(askedWhileRunning([&] { return later.askToShow(); }))
        << later.errorText().toStdString();

    EXPECT_EQ(shown.size(), 1);
    // Only the user may reach the socket.
    EXPECT_EQ(QFileInfo(path("dialsentry.socket")).permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
}

TEST_F(OneInstance, ALaterHiddenStartLearnsThatTheRunningOneAnswersAndAsksNothing) {
    SingleInstance running(folder());
    ASSERT_EQ(running.claim(), Claim::Taken);
    ASSERT_TRUE(running.listen());
    QSignalSpy shown(&running, &SingleInstance::showRequested);
    SingleInstance later(folder());
    ASSERT_EQ(later.claim(), Claim::HeldByAnother);

    EXPECT_TRUE(askedWhileRunning([&] { return later.runningAnswers(); }))
        << later.errorText().toStdString();
    EXPECT_EQ(shown.size(), 0);
}

TEST_F(OneInstance, EachLaterStartIsHeard) {
    SingleInstance running(folder());
    ASSERT_EQ(running.claim(), Claim::Taken);
    ASSERT_TRUE(running.listen());
    QSignalSpy shown(&running, &SingleInstance::showRequested);

    for (int start = 0; start < 3; ++start) {
        SingleInstance later(folder());
        ASSERT_EQ(later.claim(), Claim::HeldByAnother);
        ASSERT_TRUE(askedWhileRunning([&] { return later.askToShow(); }));
    }

    EXPECT_EQ(shown.size(), 3);
}

TEST_F(OneInstance, ALockLeftByAnInstanceThatDiedIsTakenOver) {
    lockOfADeadInstance();
    // Its socket is left too.
    QFile(path("dialsentry.socket")).open(QIODevice::WriteOnly);

    SingleInstance next(folder());
    EXPECT_EQ(next.claim(), Claim::Taken);
    ASSERT_TRUE(next.listen()) << next.errorText().toStdString();

    QSignalSpy shown(&next, &SingleInstance::showRequested);
    SingleInstance later(folder());
    ASSERT_EQ(later.claim(), Claim::HeldByAnother);
    EXPECT_TRUE(askedWhileRunning([&] { return later.askToShow(); }));
    EXPECT_EQ(shown.size(), 1);
}

// In a fresh process namespace every start has the same process id: the lock the last start left
// names this very process, which is alive, and runs the same program.
TEST_F(OneInstance, ALockThatNamesThisProcessIsTakenOver) {
    lockNamingThisProcess();

    SingleInstance next(folder());
    EXPECT_EQ(next.claim(), Claim::Taken) << next.errorText().toStdString();
    SingleInstance later(folder());
    EXPECT_EQ(later.claim(), Claim::HeldByAnother);
}

// Another machine's process of the same number may well be alive: its lock stays.
TEST_F(OneInstance, ALockOfTheSameProcessIdOnAnotherHostIsLeftAlone) {
    lockNamingThisProcess("elsewhere.example");

    SingleInstance next(folder());
    EXPECT_EQ(next.claim(), Claim::HeldByAnother);
    EXPECT_TRUE(QFile::exists(path("dialsentry.lock")));
}

TEST_F(OneInstance, AReleasedInstanceLeavesNeitherLockNorSocketAndTheNextStartTakesOver) {
    SingleInstance first(folder());
    ASSERT_EQ(first.claim(), Claim::Taken);
    ASSERT_TRUE(first.listen());

    first.release();

    EXPECT_FALSE(QFile::exists(path("dialsentry.lock")));
    EXPECT_FALSE(QFile::exists(path("dialsentry.socket")));
    SingleInstance next(folder());
    EXPECT_EQ(next.claim(), Claim::Taken);
}

TEST_F(OneInstance, ARequestOtherThanShowIsIgnored) {
    SingleInstance running(folder());
    ASSERT_EQ(running.claim(), Claim::Taken);
    ASSERT_TRUE(running.listen());
    QSignalSpy shown(&running, &SingleInstance::showRequested);

    for (const QByteArray& request :
         {QByteArray("hide\n"), QByteArray("show"), QByteArray("shows\n"), QByteArray("ping\n"),
          QByteArray(4096, 'x')}) {
        QLocalSocket socket;
        socket.connectToServer(path("dialsentry.socket"));
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(request);
        ASSERT_TRUE(socket.waitForBytesWritten(5000));
        socket.disconnectFromServer();
    }
    SingleInstance later(folder());
    ASSERT_EQ(later.claim(), Claim::HeldByAnother);
    ASSERT_TRUE(askedWhileRunning([&] { return later.askToShow(); }));

    QTest::qWait(100);
    EXPECT_EQ(shown.size(), 1);
}

TEST_F(OneInstance, AStartThatCannotReachTheRunningOneSaysSo) {
    SingleInstance running(folder());
    ASSERT_EQ(running.claim(), Claim::Taken);  // holding the lock, but not listening
    SingleInstance later(folder());
    ASSERT_EQ(later.claim(), Claim::HeldByAnother);

    EXPECT_FALSE(later.askToShow());
    EXPECT_TRUE(later.errorText().contains(path("dialsentry.socket")))
        << later.errorText().toStdString();
}

// A running instance that was stopped (SIGSTOP) still lets a start connect and write.
TEST_F(OneInstance, ARunningOneThatTakesTheRequestButNeverAnswersIsNotReached) {
    SingleInstance running(folder());
    ASSERT_EQ(running.claim(), Claim::Taken);
    const int stopped = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(path("dialsentry.socket"));
    std::memcpy(address.sun_path, socketPath.constData(), std::size_t(socketPath.size()));
    ASSERT_EQ(::bind(stopped, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(stopped, 8), 0);
    SingleInstance later(folder());
    ASSERT_EQ(later.claim(), Claim::HeldByAnother);

    EXPECT_FALSE(later.askToShow());
    EXPECT_TRUE(later.errorText().startsWith(QStringLiteral("nessuna risposta")))
        << later.errorText().toStdString();
    ::close(stopped);
}

TEST_F(OneInstance, WithoutARuntimeFolderTheLockIsUnavailableAndSaysWhy) {
    SingleInstance none(RuntimeFolder{QString()});
    EXPECT_EQ(none.claim(), Claim::Unavailable);
    EXPECT_TRUE(none.errorText().contains(QStringLiteral("XDG_RUNTIME_DIR")))
        << none.errorText().toStdString();

    SingleInstance missing(RuntimeFolder(path("no/such/folder")));
    EXPECT_EQ(missing.claim(), Claim::Unavailable);
    EXPECT_TRUE(missing.errorText().contains(path("no/such/folder")))
        << missing.errorText().toStdString();
}

// Descriptors the process holds open: sockets of the running instance, among others.
int openDescriptors() {
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// A process that opens `count` connections to `socketPath`, writes a byte to `ready` once they
// are open, and holds them until it is killed.
pid_t idleConnections(const QByteArray& socketPath, int count, int ready) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.constData(), std::size_t(socketPath.size()));
    for (int opened = 0; opened < count; ++opened) {
        const int connection = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (connection == -1 ||
            ::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            ::_exit(1);
        }
    }
    [[maybe_unused]] const ssize_t written = ::write(ready, "r", 1);
    for (;;) ::pause();
}

// 1,100 idle connections once took a descriptor each, up to the process's limit.
TEST_F(OneInstance, AFloodOfIdleConnectionsHoldsFewDescriptorsAndALaterStartIsStillHeard) {
    constexpr int kFlood = 1100;
    SingleInstance running(folder());
    ASSERT_EQ(running.claim(), Claim::Taken);
    ASSERT_TRUE(running.listen());
    QSignalSpy shown(&running, &SingleInstance::showRequested);
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    const int before = openDescriptors();

    const pid_t flood =
        idleConnections(QFile::encodeName(path("dialsentry.socket")), kFlood, ready[1]);
    ASSERT_GT(flood, 0);
    pollfd readable{ready[0], POLLIN, 0};
    const bool opened = QTest::qWaitFor([&] { return ::poll(&readable, 1, 0) == 1; }, 30000);
    const int during = openDescriptors();
    SingleInstance later(folder());
    const bool heard = later.claim() == Claim::HeldByAnother &&
                       askedWhileRunning([&] { return later.askToShow(); });
    ::kill(flood, SIGKILL);
    ::waitpid(flood, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);

    ASSERT_TRUE(opened) << "the flood could not open its connections";
    EXPECT_LE(during - before, int(desktop::RequestListener::kMostConnections));
    EXPECT_TRUE(heard) << later.errorText().toStdString();
    EXPECT_EQ(shown.size(), 1);
}

}  // namespace
