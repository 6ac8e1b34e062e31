// SPDX-License-Identifier: MIT
#include "desktop/request_listener.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace desktop {
namespace {

// Connections waiting to be accepted are few, as every wake accepts them all.
constexpr int kBacklog = 64;
// Accepted in one turn of the event loop at most, so that a flood never holds the loop.
constexpr int kAcceptsPerWake = 32;
// After a failed accept: long enough not to spin on a listening socket that stays readable,
// short enough for a later start that waits to be heard.
constexpr std::chrono::milliseconds kPauseAfterFailedAccept{200};

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

RequestListener::RequestListener(Answer answer, QObject* parent)
    : QObject(parent), answer_(std::move(answer)) {}

RequestListener::~RequestListener() {
    close();
}

bool RequestListener::listen(const QString& path) {
    close();
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (native.size() >= qsizetype(sizeof(address.sun_path))) {
        errorText_ =
            QCoreApplication::translate("desktop", "impossibile aprire %1: percorso troppo lungo")
                .arg(path);
        return false;
    }
    std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));

    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // Whatever is at the path was left by an instance that died: the caller holds the lock.
    ::unlink(native.constData());
    if (socket == -1 ||
        ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::chmod(native.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(socket, kBacklog) != 0) {
        errorText_ = QCoreApplication::translate("desktop", "impossibile aprire %1: %2")
                         .arg(path, systemError(errno));
        if (socket != -1) ::close(socket);
        return false;
    }
    socket_ = socket;
    path_ = native;
    acceptable_ = std::make_unique<QSocketNotifier>(socket_, QSocketNotifier::Read);
    connect(acceptable_.get(), &QSocketNotifier::activated, this, &RequestListener::acceptWaiting);
    return true;
}

void RequestListener::close() {
    while (!connections_.empty()) drop(connections_.begin());
    if (socket_ == -1) return;
    acceptable_.reset();
    ::close(socket_);
    socket_ = -1;
    ::unlink(path_.constData());
    path_.clear();
}

void RequestListener::acceptWaiting() {
    for (int accepted = 0; accepted < kAcceptsPerWake; ++accepted) {
        const int descriptor = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor != -1) {
            take(descriptor);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return;
        } else if (errno != EINTR && errno != ECONNABORTED) {
            pauseAccepting();
            return;
        }
    }
}

void RequestListener::pauseAccepting() {
    acceptable_->setEnabled(false);
    QTimer::singleShot(kPauseAfterFailedAccept, acceptable_.get(),
                       [notifier = acceptable_.get()] { notifier->setEnabled(true); });
}

void RequestListener::take(int descriptor) {
    if (connections_.size() >= kMostConnections) drop(connections_.begin());
    const std::uint64_t id = ++lastId_;
    Connection& connection = connections_.emplace_back();
    connection.id = id;
    connection.descriptor = descriptor;
    connection.readable = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    connect(connection.readable.get(), &QSocketNotifier::activated, this,
            [this, id] { readFrom(id); });
    // The notifier is the timer's context: a connection that ended takes its timer with it.
    QTimer::singleShot(kIdleLimit, connection.readable.get(), [this, id] {
        if (const auto idle = find(id); idle != connections_.end()) drop(idle);
    });
    // A start that connects writes its request at once; it is often there already.
    readFrom(id);
}

void RequestListener::readFrom(std::uint64_t id) {
    const auto connection = find(id);
    if (connection == connections_.end()) return;
    char buffer[kLongestRequest];
    const ssize_t count = ::read(connection->descriptor, buffer,
                                 std::size_t(kLongestRequest - connection->received.size()));
    if (count == -1 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (count <= 0) {
        drop(connection);
        return;
    }
    connection->received.append(buffer, count);
    const qsizetype end = connection->received.indexOf('\n');
    if (end == -1) {
        // A full buffer without a line is no request of ours.
        if (connection->received.size() >= kLongestRequest) drop(connection);
        return;
    }
    const QByteArray answer = answer_(connection->received.left(end));
    if (!answer.isEmpty()) {
        const QByteArray line = answer + '\n';
        // Into the empty buffer of a fresh connection: it fits, and it never waits. A peer that is
        // gone gets nothing, and no SIGPIPE either.
        [[maybe_unused]] const ssize_t sent =
            ::send(connection->descriptor, line.constData(), std::size_t(line.size()),
                   MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    // The answer may have run code that ended this connection already.
    if (const auto done = find(id); done != connections_.end()) drop(done);
}

void RequestListener::drop(Connections::iterator connection) {
    // Possibly from within the notifier's own signal: it goes once that is over.
    connection->readable->setEnabled(false);
    connection->readable.release()->deleteLater();
    ::close(connection->descriptor);
    connections_.erase(connection);
}

RequestListener::Connections::iterator RequestListener::find(std::uint64_t id) {
    return std::find_if(connections_.begin(), connections_.end(),
                        [id](const Connection& connection) { return connection.id == id; });
}

}  // namespace desktop
