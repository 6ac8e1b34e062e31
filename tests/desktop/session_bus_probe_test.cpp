// SPDX-License-Identifier: MIT
// The session bus and its notification-area host, asked with a deadline: a bus of the test's own,
// stopped with SIGSTOP as a hung bus would be, and a notification-area host stopped the same way.

#include "desktop/session_bus_probe.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "support/deadline.h"
#include "support/stallable_bus.h"

namespace {

using desktop::SessionBusProbe;
using Outcome = SessionBusProbe::Outcome;
using namespace std::chrono_literals;

const QString kTrayHost = QStringLiteral("org.kde.StatusNotifierWatcher");

class SessionBus : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(bus.address().isEmpty()) << "no dbus-daemon"; }

    // A notification-area host on the bus, from python3-dbusmock.
    bool addTrayHost() {
        return bus.addService(kTrayHost,
                              {kTrayHost, QStringLiteral("/StatusNotifierWatcher"), kTrayHost});
    }

    testsupport::StallableBus bus;
    const QByteArray& address = bus.address();
    // Whatever goes wrong, a probe that waits on does not hang the test program.
    const support::Deadline deadline{30};
};

TEST_F(SessionBus, ABusThatAnswersAnswers) {
    const SessionBusProbe::Result result = SessionBusProbe::ask(address, 2s);

    EXPECT_EQ(result.outcome, Outcome::Answered);
    EXPECT_TRUE(result.silence.isEmpty());
}

TEST_F(SessionBus, AStoppedBusIsSilentOnceTheDeadlinePasses) {
    bus.stall();

    const QDeadlineTimer bound(10s);
    const SessionBusProbe::Result result = SessionBusProbe::ask(address, 300ms);

    EXPECT_FALSE(bound.hasExpired()) << "the probe waited past its deadline";
    EXPECT_EQ(result.outcome, Outcome::Silent);
    EXPECT_EQ(result.silence, QStringLiteral("il bus di sessione non risponde"));
}

TEST_F(SessionBus, ANotificationAreaHostThatAnswersAnswers) {
    ASSERT_TRUE(addTrayHost()) << "python3-dbusmock did not take the host's name";

    EXPECT_EQ(SessionBusProbe::ask(address, 5s).outcome, Outcome::Answered);
}

// Qt's check for the host waits on the guard's thread, twice 25 s.
TEST_F(SessionBus, AStoppedNotificationAreaHostIsSilent) {
    ASSERT_TRUE(addTrayHost()) << "python3-dbusmock did not take the host's name";
    bus.stall(kTrayHost);

    const SessionBusProbe::Result result = SessionBusProbe::ask(address, 500ms);

    EXPECT_EQ(result.outcome, Outcome::Silent);
    EXPECT_TRUE(result.silence.contains(QStringLiteral("org.kde.StatusNotifierWatcher")))
        << result.silence.toStdString();
}

TEST_F(SessionBus, AGoneBusIsUnreachableAtOnce) {
    const QByteArray gone = address;
    bus.end();

    EXPECT_EQ(SessionBusProbe::ask(gone, 5s).outcome, Outcome::Unreachable);
}

TEST(SessionBusProbeTest, AnAddressItCannotReadIsLeftToQt) {
    const support::Deadline deadline;
    EXPECT_EQ(SessionBusProbe::ask("autolaunch:", 5s).outcome, Outcome::Unreachable);
    EXPECT_EQ(SessionBusProbe::ask("unix:path=/nonexistent/bus", 5s).outcome, Outcome::Unreachable);
}

// Without the variable, libdbus takes the user's bus in the runtime folder.
TEST(SessionBusProbeTest, TheAddressInUseIsTheVariableOrTheUsersBusInTheRuntimeFolder) {
    const QTemporaryDir runtime(QDir::tempPath() + QStringLiteral("/run time~XXXXXX"));
    const QByteArray folder = QFile::encodeName(runtime.path());
    qputenv("XDG_RUNTIME_DIR", folder);

    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus");
    EXPECT_EQ(SessionBusProbe::addressInUse(), "unix:path=/run/user/1000/bus");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    EXPECT_EQ(SessionBusProbe::addressInUse(), QByteArray());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(SessionBusProbe::addressInUse(), QByteArray()) << "no bus in the runtime folder";

    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un bus{};
    bus.sun_family = AF_UNIX;
    const QByteArray path = folder + "/bus";
    std::memcpy(bus.sun_path, path.constData(), std::size_t(path.size()));
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&bus), sizeof(bus)), 0);
    EXPECT_EQ(SessionBusProbe::addressInUse(),
              "unix:path=" + QByteArray(folder).replace(' ', "%20").replace('~', "%7E") + "/bus");
    ::close(listening);
}

}  // namespace
