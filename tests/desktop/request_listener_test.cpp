// SPDX-License-Identifier: MIT
// The single instance's socket: one line in, one line out, and nothing that connects can hold it.

#include "desktop/request_listener.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <string>
#include <vector>

namespace {

using desktop::RequestListener;

// A client's end of a connection, with blocking reads bounded by the event loop's turns.
class Client {
  public:
    explicit Client(const QString& path) : descriptor_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        const QByteArray native = QFile::encodeName(path);
        // Zero-filling ends the path with a zero byte, since the copy below brings only the name's
        // own bytes. The path must be shorter than sun_path, as the copy's length comes from the
        // name alone.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));
        // The kernel completes a Unix stream connection by queueing it at the listening socket, so
        // this returns before the listener has accepted anything.
        connected_ =
            ::connect(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~Client() { ::close(descriptor_); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return connected_; }
    void send(const QByteArray& bytes) const {
        ASSERT_EQ(::write(descriptor_, bytes.constData(), std::size_t(bytes.size())), bytes.size());
    }
    // Whether the listener ended the connection within `ms`, running the event loop meanwhile;
    // what it sent before is kept in received().
    bool endedWithin(int ms) {
        return QTest::qWaitFor(
            [this] {
                // With a zero timeout poll() returns at once, so the read below does not block the
                // thread whose event loop the listener needs.
                pollfd readable{descriptor_, POLLIN, 0};
                if (::poll(&readable, 1, 0) != 1) return false;
                char buffer[64];
                const ssize_t count = ::read(descriptor_, buffer, sizeof(buffer));
                if (count > 0) received_.append(buffer, count);
                // Zero is the other end's close and a negative count an error such as a reset;
                // both mean ended. For "pong\n" one turn reads 5 bytes and gives false, and a
                // later one reads 0 and gives true.
                return count <= 0;
            },
            ms);
    }
    const QByteArray& received() const { return received_; }

  private:
    int descriptor_;
    bool connected_ = false;
    QByteArray received_;
};

class Listener : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(listener.listen(socketPath)) << listener.errorText().toStdString();
    }

    // The order of these members matters: socketPath is built from folder, and the listener,
    // declared last, is destroyed first, while requests and the folder still exist.
    QTemporaryDir folder;
    QString socketPath = folder.filePath(QStringLiteral("test.socket"));
    std::vector<QByteArray> requests;
    RequestListener listener{[this](const QByteArray& request) {
        requests.push_back(request);
        return request == "ping" ? QByteArray("pong") : QByteArray();
    }};
};

TEST_F(Listener, AnswersARequestLineAndEndsTheConnection) {
    Client client(socketPath);
    ASSERT_TRUE(client.connected());
    // The callback is handed "ping" without the line end, and its "pong" goes out with one added.
    client.send("ping\n");

    ASSERT_TRUE(client.endedWithin(5000));
    EXPECT_EQ(client.received(), "pong\n");
    EXPECT_EQ(requests, std::vector<QByteArray>{"ping"});
}

TEST_F(Listener, ARequestWithoutAnAnswerEndsTheConnectionWithNothingSent) {
    Client client(socketPath);
    client.send("show\n");

    ASSERT_TRUE(client.endedWithin(5000));
    EXPECT_TRUE(client.received().isEmpty());
    EXPECT_EQ(requests, std::vector<QByteArray>{"show"});
}

class IdleConnection : public Listener, public ::testing::WithParamInterface<std::string> {};

// Dropped after the idle limit, and not much later; what came is never taken as a request.
TEST_P(IdleConnection, IsDroppedAfterTheIdleLimit) {
    Client client(socketPath);
    client.send(QByteArray::fromStdString(GetParam()));

    // The waits follow each other, so the end has to come between half a limit and three and a
    // half limits after the first wait begins.
    EXPECT_FALSE(client.endedWithin(int(RequestListener::kIdleLimit.count()) / 2));
    EXPECT_TRUE(client.endedWithin(int(RequestListener::kIdleLimit.count()) * 3));
    EXPECT_TRUE(requests.empty());
}

INSTANTIATE_TEST_SUITE_P(Sent, IdleConnection, ::testing::Values("", "pi", "ping"),
                         [](const auto& test) {
                             return test.param.empty() ? std::string("Nothing")
                                                       : "LineWithoutEnd_" + test.param;
                         });

TEST_F(Listener, ALineLongerThanARequestEndsTheConnectionUnread) {
    Client client(socketPath);
    // The line end counts towards the limit: kLongestRequest letters and the end make one byte too
    // many.
    client.send(QByteArray(RequestListener::kLongestRequest, 'p') + '\n');

    ASSERT_TRUE(client.endedWithin(5000));
    EXPECT_TRUE(requests.empty());
}

TEST_F(Listener, OneConnectionMoreThanItHoldsPushesOutTheOldest) {
    std::vector<std::unique_ptr<Client>> idle;
    for (std::size_t opened = 0; opened < RequestListener::kMostConnections; ++opened) {
        idle.push_back(std::make_unique<Client>(socketPath));
        // Running the event loop here lets the listener accept each connection before the next is
        // made, so the first in the vector is the oldest.
        QTest::qWait(20);
    }
    Client newest(socketPath);

    EXPECT_TRUE(idle.front()->endedWithin(1000));
    // Starts at 1 because the first was pushed out above. The waits add up over the connections,
    // and must all fit within the idle limit, which would end these as well.
    for (std::size_t held = 1; held < idle.size(); ++held) {
        EXPECT_FALSE(idle[held]->endedWithin(50)) << "connection " << held;
    }
    newest.send("ping\n");
    ASSERT_TRUE(newest.endedWithin(5000));
    EXPECT_EQ(newest.received(), "pong\n");
}

// With no descriptor left the accept fails; QLocalServer then stopped listening for good.
TEST_F(Listener, KeepsListeningAfterAnAcceptFails) {
    // One request served first, as by a running instance. (UBSan's type check of a call needs a
    // descriptor the first time it meets that call; without one it reports a false fault.)
    Client served(socketPath);
    served.send("ping\n");
    ASSERT_TRUE(served.endedWithin(5000));
    // No event loop runs between this connect and the lowered limit, so the connection is still
    // queued, not accepted, when descriptors run out.
    Client waiting(socketPath);  // its descriptor made before there are none
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit none = before;
    // The limit is one above the highest number a new descriptor may get. If dup() gave 20, a
    // limit of 20 refuses 20 and up, while descriptors already open keep working. Only the soft
    // limit changes, so it can be raised again without privileges.
    none.rlim_cur = rlim_t(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    waiting.send("ping\n");
    QTest::qWait(300);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);

    EXPECT_TRUE(waiting.endedWithin(5000));
    EXPECT_EQ(waiting.received(), "pong\n");
    Client later(socketPath);
    ASSERT_TRUE(later.connected());
    later.send("ping\n");
    EXPECT_TRUE(later.endedWithin(5000));
    EXPECT_EQ(later.received(), "pong\n");
}

TEST_F(Listener, OnlyTheUserMayConnect) {
    EXPECT_EQ(QFileInfo(socketPath).permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                   QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
}

TEST_F(Listener, CloseRemovesTheSocketAndEndsItsConnections) {
    Client client(socketPath);
    // Lets the listener accept the client first, so that close() has a held connection to end and
    // not just a queued one.
    QTest::qWait(50);

    listener.close();

    EXPECT_FALSE(QFile::exists(socketPath));
    EXPECT_FALSE(listener.isListening());
    EXPECT_TRUE(client.endedWithin(1000));
}

TEST(RequestListenerTest, ListenReplacesAFileLeftAtItsPlace) {
    const QTemporaryDir folder;
    const QString socketPath = folder.filePath(QStringLiteral("left.socket"));
    // An ordinary empty file is enough: binding a Unix socket fails on any path that exists, so
    // listen() succeeds only if the file is removed first.
    QFile left(socketPath);
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.close();
    RequestListener listener([](const QByteArray&) { return QByteArray("ok"); });

    ASSERT_TRUE(listener.listen(socketPath)) << listener.errorText().toStdString();
    Client client(socketPath);
    EXPECT_TRUE(client.connected());
}

TEST(RequestListenerTest, APathItCannotListenOnIsAnErrorNamingIt) {
    const QTemporaryDir folder;
    // The parent folders are never made, so no socket can be created at this path.
    const QString socketPath = folder.filePath(QStringLiteral("no/such/folder/s"));
    RequestListener listener([](const QByteArray&) { return QByteArray(); });

    EXPECT_FALSE(listener.listen(socketPath));
    EXPECT_FALSE(listener.isListening());
    EXPECT_TRUE(listener.errorText().contains(socketPath)) << listener.errorText().toStdString();
}

}  // namespace
