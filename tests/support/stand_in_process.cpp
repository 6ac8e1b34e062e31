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

StandInProcess::StandInProcess(const QString& program, const QStringList& arguments,
                               std::optional<uid_t> user) {
    std::vector<std::string> strings;
    for (const QString& argument : arguments) strings.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    const std::string path = program.toStdString();
    pid_ = ::fork();
    if (pid_ == 0) {
        if (user && (::setgroups(0, nullptr) != 0 || ::setresgid(*user, *user, *user) != 0 ||
                     ::setresuid(*user, *user, *user) != 0)) {
            ::_exit(126);
        }
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    waitForExec(arguments);
}

// Until the child has replaced itself with the program, /proc shows the test's own command
// line; a test that looks at the process must see the program.
void StandInProcess::waitForExec(const QStringList& arguments) const {
    const QByteArray expected = arguments.join(QChar(u'\0')).toUtf8() + '\0';
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid_));
    for (int attempt = 0; attempt < 2000; ++attempt) {
        if (cmdline.open(QIODevice::ReadOnly)) {
            if (cmdline.readAll() == expected) return;
            cmdline.close();
        }
        QThread::msleep(1);
    }
}

StandInProcess::~StandInProcess() {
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

void exposeProcess(const QString& procFolder, pid_t pid, std::optional<uid_t> effectiveUid) {
    const QString real = QStringLiteral("/proc/%1/").arg(pid);
    const QString exposed = QStringLiteral("%1/%2/").arg(procFolder).arg(pid);
    QDir().mkpath(exposed);
    for (const QString& file :
         {QStringLiteral("cmdline"), QStringLiteral("stat"), QStringLiteral("comm")}) {
        QFile::link(real + file, exposed + file);
    }
    if (!effectiveUid) {
        QFile::link(real + QStringLiteral("status"), exposed + QStringLiteral("status"));
        return;
    }
    QFile status(exposed + QStringLiteral("status"));
    if (status.open(QIODevice::WriteOnly)) {
        status.write(QStringLiteral("Name:\tpppd\nUid:\t%1\t%2\t%2\t%2\nGid:\t0\t0\t0\t0\n")
                         .arg(::getuid())
                         .arg(*effectiveUid)
                         .toUtf8());
    }
}

}  // namespace support
