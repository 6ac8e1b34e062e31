// SPDX-License-Identifier: MIT
#include "support/stand_in_process.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <csignal>
#include <string>
#include <vector>

namespace support {

// Starts child processes under a chosen argument vector, reaps them, and mirrors parts of their
// /proc entries into a private folder. The constructor forks and then polls /proc until the child
// shows the expected command line, and childOf uses the same comparison to find a grandchild. The
// destructor and endingSignal share ending_, which records that the child has been reaped.
StandInProcess::StandInProcess(const QString& program, const QStringList& arguments,
                               std::optional<uid_t> user) {
    std::vector<std::string> strings;
    for (const QString& argument : arguments) strings.push_back(argument.toStdString());
    std::vector<char*> argv;
    // Pointers are taken only once the vector is full, because growing it could move the strings
    // and leave earlier pointers dangling.
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    const std::string path = program.toStdString();
    pid_ = ::fork();
    if (pid_ == 0) {
        // Groups go first and the user id last: after giving up root, the child could no longer
        // change its groups.
        if (user && (::setgroups(0, nullptr) != 0 || ::setresgid(*user, *user, *user) != 0 ||
                     ::setresuid(*user, *user, *user) != 0)) {
            ::_exit(126);
        }
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    waitForExec(arguments);
}

namespace {

QByteArray commandLine(const QStringList& arguments) {
    // The kernel ends each argument with a NUL, the last one too, so "pppd", "call" must compare
    // as "pppd\0call\0".
    return arguments.join(QChar(u'\0')).toUtf8() + '\0';
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Until the child has replaced itself with the program, /proc shows the test's own command
// line; a test that looks at the process must see the program.
void StandInProcess::waitForExec(const QStringList& arguments) const {
    const QByteArray expected = commandLine(arguments);
    for (int attempt = 0; attempt < 2000; ++attempt) {
        if (fileBytes(QStringLiteral("/proc/%1/cmdline").arg(pid_)) == expected) return;
        QThread::msleep(1);
    }
}

StandInProcess::~StandInProcess() {
    // Once reaped, the pid may belong to another process, so it must not be signalled again.
    if (pid_ > 0 && !ending_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

std::optional<int> StandInProcess::endingSignal(int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (!ending_) {
        int status = 0;
        // The child is polled before the clock is checked, so a timeout of 0 still notices one
        // that has already ended.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            ending_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        } else if (waited.elapsed() >= timeoutMs) {
            break;
        } else {
            QThread::msleep(5);
        }
    }
    return ending_;
}

}  // namespace support

namespace support {

void exposeProcess(const QString& procFolder, pid_t pid, std::optional<uid_t> effectiveUid,
                   ProgramShown program) {
    const QString real = QStringLiteral("/proc/%1/").arg(pid);
    const QString exposed = QStringLiteral("%1/%2/").arg(procFolder).arg(pid);
    QDir().mkpath(exposed);
    for (const QString& file :
         {QStringLiteral("cmdline"), QStringLiteral("stat"), QStringLiteral("comm")}) {
        QFile::link(real + file, exposed + file);
    }
    // The program as the kernel shows it: a link to the file's path.
    char target[4096];
    const ssize_t length =
        program == ProgramShown::Yes
            ? ::readlink(QFile::encodeName(real + QStringLiteral("exe")).constData(), target,
                         sizeof target)
            : -1;
    if (length > 0) {
        QFile::link(QFile::decodeName(QByteArray(target, static_cast<int>(length))),
                    exposed + QStringLiteral("exe"));
        // Whoever may read which program a process runs may open its page map as well, which
        // the kernel binds to the memory the process has then.
        QFile::link(real + QStringLiteral("pagemap"), exposed + QStringLiteral("pagemap"));
    }
    if (!effectiveUid) {
        QFile::link(real + QStringLiteral("status"), exposed + QStringLiteral("status"));
        return;
    }
    // The real status as it is now, but for the user ids.
    QByteArray status = fileBytes(real + QStringLiteral("status"));
    const qsizetype uidLine = status.indexOf("\nUid:");
    const qsizetype uidEnd = status.indexOf('\n', uidLine + 1);
    if (uidLine < 0 || uidEnd < 0) return;
    status.replace(
        uidLine + 1, uidEnd - uidLine - 1,
        QStringLiteral("Uid:\t%1\t%2\t%2\t%2").arg(::getuid()).arg(*effectiveUid).toUtf8());
    QFile file(exposed + QStringLiteral("status"));
    if (file.open(QIODevice::WriteOnly)) file.write(status);
}

std::optional<pid_t> childOf(pid_t parent, const QStringList& arguments) {
    const QString children = QStringLiteral("/proc/%1/task/%1/children").arg(parent);
    for (int attempt = 0; attempt < 2000; ++attempt) {
        // "41 42 " splits into "41", "42" and an empty piece, which converts to 0 and is skipped.
        for (const QByteArray& child : fileBytes(children).split(' ')) {
            const pid_t pid = child.toInt();
            if (pid > 0 &&
                fileBytes(QStringLiteral("/proc/%1/cmdline").arg(pid)) == commandLine(arguments))
                return pid;
        }
        QThread::msleep(1);
    }
    return std::nullopt;
}

}  // namespace support
