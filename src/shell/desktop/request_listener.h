// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>

namespace desktop {

// A local socket on which other processes of the user send one short request line and get one
// answer line back, after which the connection ends. Whatever connects, and however many, it
// never holds more than a few descriptors nor stops listening: at most kMostConnections are open
// at a time (one more pushes out the oldest), a connection that has not sent a whole line within
// kIdleLimit is dropped, and an accept that fails (no descriptor left, ...) pauses accepting for a
// moment, where QLocalServer would stop listening for good.
class RequestListener final : public QObject {
    Q_OBJECT
  public:
    // The answer to a request line, without its newline; nothing is sent back for an empty one.
    using Answer = std::function<QByteArray(const QByteArray& request)>;

    static constexpr std::size_t kMostConnections = 4;
    static constexpr std::chrono::milliseconds kIdleLimit{2000};
    // A request, its newline included, is never longer.
    static constexpr qsizetype kLongestRequest = 16;

    explicit RequestListener(Answer answer, QObject* parent = nullptr);
    ~RequestListener() override;
    RequestListener(const RequestListener&) = delete;
    RequestListener& operator=(const RequestListener&) = delete;

    // Listens on a socket at `path`, replacing whatever file is there; only the user may connect.
    // False when the socket cannot be made; errorText() then says why.
    bool listen(const QString& path);
    // Stops listening, removes the socket and ends every connection.
    void close();
    bool isListening() const { return socket_ != -1; }

    // Why listen() failed, in Italian, for the user.
    const QString& errorText() const { return errorText_; }

  private:
    struct Connection {
        std::uint64_t id = 0;
        int descriptor = -1;
        std::unique_ptr<QSocketNotifier> readable;
        QByteArray received;
    };
    using Connections = std::list<Connection>;

    void acceptWaiting();
    void pauseAccepting();
    void take(int descriptor);
    void readFrom(std::uint64_t id);
    void drop(Connections::iterator connection);
    Connections::iterator find(std::uint64_t id);

    Answer answer_;
    int socket_ = -1;
    QByteArray path_;
    std::unique_ptr<QSocketNotifier> acceptable_;
    Connections connections_;  // oldest first
    std::uint64_t lastId_ = 0;
    QString errorText_;
};

}  // namespace desktop
