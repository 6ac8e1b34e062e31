// SPDX-License-Identifier: MIT
#include "desktop/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace desktop {
namespace {

constexpr char kLockName[] = "dialsentry.lock";
constexpr char kSocketName[] = "dialsentry.socket";
constexpr char kShowRequest[] = "show\n";
// A request is one short line; a connection that sends more is not read further.
constexpr qint64 kLongestRequest = 16;
// Between taking the lock and listening the running instance does nothing else, so a start that
// found the lock held reaches it within this time.
constexpr int kReachWithinMs = 5000;
constexpr int kRetryEveryMs = 50;

}  // namespace

QString SingleInstance::runtimeFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), folder_(folder), lock_(QDir(folder).filePath(QLatin1String(kLockName))) {
    // Never stale by age: only a lock whose process is gone is taken over.
    lock_.setStaleLockTime(0);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* connection = server_.nextPendingConnection()) {
            connection->setReadBufferSize(kLongestRequest);
            connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
            connect(connection, &QLocalSocket::readyRead, this,
                    [this, connection] { readRequest(connection); });
        }
    });
}

SingleInstance::Claim SingleInstance::claim() {
    if (folder_.isEmpty()) {
        errorText_ = QStringLiteral("nessuna cartella di esecuzione dell'utente");
        return Claim::Unavailable;
    }
    if (lock_.tryLock(0)) return Claim::Taken;
    if (lock_.error() == QLockFile::LockFailedError) return Claim::HeldByAnother;
    errorText_ = QStringLiteral("impossibile creare %1").arg(lock_.fileName());
    return Claim::Unavailable;
}

bool SingleInstance::listen() {
    const QString path = QDir(folder_).filePath(QLatin1String(kSocketName));
    // Holding the lock, any socket there is one left by an instance that died.
    QLocalServer::removeServer(path);
    if (server_.listen(path)) return true;
    errorText_ = QStringLiteral("impossibile aprire %1").arg(path);
    return false;
}

bool SingleInstance::askToShow() {
    const QString path = QDir(folder_).filePath(QLatin1String(kSocketName));
    QLocalSocket socket;
    const QDeadlineTimer deadline(kReachWithinMs);
    for (;;) {
        socket.connectToServer(path);
        if (socket.waitForConnected(kRetryEveryMs)) break;
        socket.abort();
        if (deadline.hasExpired()) {
            errorText_ = QStringLiteral("nessuna risposta su %1").arg(path);
            return false;
        }
        QThread::msleep(kRetryEveryMs);
    }
    socket.write(kShowRequest);
    const bool sent = socket.waitForBytesWritten(kReachWithinMs);
    if (!sent) errorText_ = QStringLiteral("richiesta non consegnata su %1").arg(path);
    socket.disconnectFromServer();
    return sent;
}

void SingleInstance::readRequest(QLocalSocket* connection) {
    while (connection->canReadLine()) {
        if (connection->readLine() == kShowRequest) emit showRequested();
    }
    // A full buffer without a line is no request of ours; the connection goes.
    if (connection->bytesAvailable() >= kLongestRequest) connection->abort();
}

}  // namespace desktop
