// SPDX-License-Identifier: MIT
#include "desktop/single_instance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QSysInfo>
#include <QThread>

namespace desktop {
namespace {

constexpr char kLockName[] = "dialsentry.lock";
constexpr char kSocketName[] = "dialsentry.socket";
// The requests, one line each, and the answer to both.
constexpr char kShow[] = "show";
constexpr char kPing[] = "ping";
constexpr char kDone[] = "ok";
// Between taking the lock and listening the running instance does little else, so a start that
// found the lock held reaches it within this time.
constexpr int kReachWithinMs = 5000;
constexpr int kRetryEveryMs = 50;

}  // namespace

SingleInstance::SingleInstance(const RuntimeFolder& folder, QObject* parent)
    : QObject(parent),
      folder_(folder),
      lock_(pathOf(kLockName)),
      listener_([this](const QByteArray& request) { return answer(request); }) {
    // Never stale by age: only a lock whose process is gone is taken over.
    lock_.setStaleLockTime(0);
}

QString SingleInstance::pathOf(const char* name) const {
    return folder_.path().isEmpty() ? QString()
                                    : QDir(folder_.path()).filePath(QLatin1String(name));
}

SingleInstance::Claim SingleInstance::claim() {
    if (!folder_.problem().isEmpty()) {
        errorText_ = folder_.problem();
        return Claim::Unavailable;
    }
    if (lock_.tryLock(0)) return Claim::Taken;
    // QLockFile takes the lock of a process that is gone, but this process is not gone. Qt
    // removes it only when no process holds it open, so another instance's lock stays.
    if (lock_.error() == QLockFile::LockFailedError && lockNamesThisProcess() &&
        lock_.removeStaleLockFile() && lock_.tryLock(0)) {
        return Claim::Taken;
    }
    if (lock_.error() == QLockFile::LockFailedError) return Claim::HeldByAnother;
    errorText_ =
        QCoreApplication::translate("desktop", "impossibile creare %1").arg(lock_.fileName());
    return Claim::Unavailable;
}

bool SingleInstance::lockNamesThisProcess() const {
    qint64 pid = 0;
    QString host;
    QString application;
    return lock_.getLockInfo(&pid, &host, &application) &&
           pid == QCoreApplication::applicationPid() && host == QSysInfo::machineHostName();
}

bool SingleInstance::listen() {
    if (listener_.listen(pathOf(kSocketName))) return true;
    errorText_ = listener_.errorText();
    return false;
}

void SingleInstance::release() {
    listener_.close();
    if (lock_.isLocked()) lock_.unlock();
}

QByteArray SingleInstance::answer(const QByteArray& request) {
    if (request == kShow) {
        emit showRequested();
        return kDone;
    }
    return request == kPing ? QByteArray(kDone) : QByteArray();
}

bool SingleInstance::askToShow() {
    return ask(kShow);
}

bool SingleInstance::runningAnswers() {
    return ask(kPing);
}

bool SingleInstance::ask(const QByteArray& request) {
    const QString path = pathOf(kSocketName);
    QLocalSocket socket;
    const QDeadlineTimer deadline(kReachWithinMs);
    for (;;) {
        socket.connectToServer(path);
        if (socket.waitForConnected(kRetryEveryMs)) break;
        socket.abort();
        if (deadline.hasExpired()) {
            errorText_ = QCoreApplication::translate("desktop", "nessuna risposta su %1").arg(path);
            return false;
        }
        QThread::msleep(kRetryEveryMs);
    }
    socket.write(request + '\n');
    if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) {
        errorText_ =
            QCoreApplication::translate("desktop", "richiesta non consegnata su %1").arg(path);
        return false;
    }
    // A running instance that was stopped still lets a start connect and write: only its answer
    // tells that it works.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime()))) {
            errorText_ = QCoreApplication::translate("desktop", "nessuna risposta su %1").arg(path);
            return false;
        }
    }
    const bool answered = socket.readLine().trimmed() == kDone;
    if (!answered)
        errorText_ = QCoreApplication::translate("desktop", "risposta inattesa su %1").arg(path);
    return answered;
}

}  // namespace desktop
