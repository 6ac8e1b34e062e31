// SPDX-License-Identifier: MIT
// The guard's face on the bus, in the test's own process: the watch on doubles, the service on a
// private bus with python3-dbusmock's polkitd, and a caller on a connection of its own.

#include "service/guard_service.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDBusArgument>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "doubles/watch_harness.h"
#include "support/private_system_bus.h"

namespace {

const QString kPolkit = QStringLiteral("org.freedesktop.PolicyKit1");
const QString kAuthority = QStringLiteral("/org/freedesktop/PolicyKit1/Authority");
const QString kName = QLatin1String(service::GuardService::kName);
const QString kPath = QLatin1String(service::GuardService::kPath);

testsupport::PrivateSystemBus* bus = nullptr;

class PolkitBus : public ::testing::Environment {
  public:
    void SetUp() override {
        bus = new testsupport::PrivateSystemBus;
        QString error;
        ASSERT_TRUE(bus->start(&error)) << error.toStdString();
        ASSERT_FALSE(bus->startTemplate(QStringLiteral("polkitd"), {}, &error).isEmpty())
            << error.toStdString();
    }
    void TearDown() override {
        delete bus;
        bus = nullptr;
    }
};
[[maybe_unused]] const ::testing::Environment* const kPolkitBus =
    ::testing::AddGlobalTestEnvironment(new PolkitBus);

void allow(const QStringList& actions) {
    const QDBusMessage reply = bus->mock(kPolkit, kAuthority, QStringLiteral("SetAllowed"),
                                         {QVariant::fromValue(actions)});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}

// A call from someone else on the bus; the answer comes while this process's loop runs.
QDBusMessage callService(const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kName, kPath, QStringLiteral("it.quorvel.Dialsentry1"), method);
    call.setArguments(arguments);
    QDBusPendingCallWatcher pending(bus->connection().asyncCall(call));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 10000));
    return pending.reply();
}

QVariant serviceProperty(const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        kName, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("it.quorvel.Dialsentry1") << name;
    QDBusPendingCallWatcher pending(bus->connection().asyncCall(get));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 10000));
    return pending.reply().arguments().value(0).value<QDBusVariant>().variant();
}

// The service's own connection, apart from the callers'.
QDBusConnection serviceConnection() {
    return QDBusConnection::connectToBus(bus->address(), QStringLiteral("dialsentryd"));
}

class GuardServiceTest : public ::testing::Test {
  protected:
    GuardServiceTest() : schedules(state.filePath(QStringLiteral("schedules"))) {
        allow({});
        harness.ras.entries = {"Casa"};
        harness.load();
        face.emplace(*harness.watch, QStringLiteral("NetworkManager"), log, schedules, polkit,
                     serviceConnection(), [this] { return harness.clock; });
        QString error;
        EXPECT_TRUE(face->publish(&error)) << error.toStdString();
    }
    ~GuardServiceTest() override {
        serviceConnection().unregisterService(kName);
        serviceConnection().unregisterObject(kPath);
    }

    QTemporaryDir state;
    doubles::WatchHarness harness;
    std::vector<record::LogRecord> records;
    record::EventLog log{[this](const record::LogRecord& record) { records.push_back(record); }};
    service::SchedulesFile schedules;
    service::PolkitAuthority polkit{serviceConnection()};
    std::optional<service::GuardService> face;
};

TEST_F(GuardServiceTest, AnyoneReadsWhatTheGuardSees) {
    harness.ras.connections = {{1, "Casa"}};
    harness.watch->tmrConn_Timer();
    EXPECT_EQ(serviceProperty(QStringLiteral("Backend")).toString(), "NetworkManager");
    EXPECT_EQ(serviceProperty(QStringLiteral("ListSource")).toString(), "snapshot");
    EXPECT_EQ(serviceProperty(QStringLiteral("ListFile")).toString(), harness.appFile());
    EXPECT_EQ(serviceProperty(QStringLiteral("AuthorizedNames")).toStringList(),
              QStringList{"Casa"});
    EXPECT_EQ(serviceProperty(QStringLiteral("ActiveConnections")).toStringList(),
              QStringList{"Casa"});
    EXPECT_EQ(serviceProperty(QStringLiteral("State")).toString(), "active");
    EXPECT_EQ(serviceProperty(QStringLiteral("StateName")).toString(), "Casa");
}

// A rogue is hung up, and the signal names it apart from the others; the state follows.
TEST_F(GuardServiceTest, TheHangUpSignalNamesTheRogue) {
    QSignalSpy hungUp(&*face, &service::GuardService::HungUp);
    QSignalSpy stateChanged(&*face, &service::GuardService::StateChanged);
    harness.ras.connections = {{1, "Casa"}, {2, "Intruso"}};
    harness.watch->tmrConn_Timer();

    ASSERT_EQ(hungUp.size(), 1);
    const QVariantMap report = hungUp[0][0].toMap();
    EXPECT_EQ(report.value("unauthorized").toStringList(), QStringList{"Intruso"});
    EXPECT_EQ(report.value("found").toStringList(), (QStringList{"Casa", "Intruso"}));
    EXPECT_EQ(report.value("hungUp").toStringList(), (QStringList{"Casa", "Intruso"}));
    EXPECT_TRUE(report.value("interrupted").toBool());
    EXPECT_EQ(report.value("cause").toString(), "unauthorized");
    ASSERT_EQ(stateChanged.size(), 1);
    EXPECT_EQ(stateChanged[0][0].toString(), "interrupted");
    const QVariant last = serviceProperty(QStringLiteral("LastHangUp"));
    EXPECT_EQ(qdbus_cast<QVariantMap>(last).value("unauthorized").toStringList(),
              QStringList{"Intruso"});
}

// A failure that lasts is one signal, not one a second; its end is told.
TEST_F(GuardServiceTest, AFailingHangUpIsSignalledOncePerEpisode) {
    QSignalSpy hungUp(&*face, &service::GuardService::HungUp);
    QSignalSpy ended(&*face, &service::GuardService::TroubleEnded);
    harness.ras.connections = {{2, "Intruso"}};
    harness.ras.hangUpFailure = platform::kRasAccessDenied;
    for (int i = 0; i < 30; ++i) harness.watch->tmrConn_Timer();
    ASSERT_EQ(hungUp.size(), 1);
    EXPECT_EQ(hungUp[0][0].toMap().value("episode").toString(), "started");
    EXPECT_EQ(hungUp[0][0].toMap().value("reasons").toStringList(), QStringList{"accesso negato"});

    harness.ras.connections.clear();
    harness.watch->tmrConn_Timer();
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended[0][0].toString(), "hang-up-failure");
}

TEST_F(GuardServiceTest, SchedulesAreSetOnlyWithPolkitsWordAndKept) {
    const QVariantList wanted{true, QStringLiteral("22:30"), true, QStringLiteral("7:5")};
    const QDBusMessage refused = callService(QStringLiteral("SetSchedules"), wanted);
    EXPECT_EQ(refused.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    EXPECT_TRUE(refused.errorMessage().contains(QLatin1String("it.quorvel.dialsentry.manage")));
    EXPECT_FALSE(harness.watch->disconnectSchedule().checked);
    EXPECT_FALSE(QFile::exists(schedules.path()));

    allow({QStringLiteral("it.quorvel.dialsentry.manage")});
    const QDBusMessage accepted = callService(QStringLiteral("SetSchedules"), wanted);
    EXPECT_EQ(accepted.type(), QDBusMessage::ReplyMessage) << accepted.errorMessage().toStdString();
    EXPECT_EQ(harness.watch->disconnectSchedule(), (guard::Watch::Schedule{true, "22:30"}));
    EXPECT_EQ(harness.watch->shutdownSchedule(), (guard::Watch::Schedule{true, "07:05"}));
    EXPECT_EQ(serviceProperty(QStringLiteral("ShutdownTime")).toString(), "07:05");

    // A restart finds them again.
    harness.watch->setDisconnectSchedule({});
    harness.watch->setShutdownSchedule({});
    face->applyKeptSchedules();
    EXPECT_EQ(harness.watch->disconnectSchedule(), (guard::Watch::Schedule{true, "22:30"}));
    EXPECT_EQ(harness.watch->shutdownSchedule(), (guard::Watch::Schedule{true, "07:05"}));
}

TEST_F(GuardServiceTest, AMalformedTimeIsInvalidArgs) {
    allow({QStringLiteral("it.quorvel.dialsentry.manage")});
    for (const QString& bad : {QStringLiteral("25:00"), QStringLiteral("12.30"), QStringLiteral(""),
                               QStringLiteral("12:3x")}) {
        const QDBusMessage reply = callService(QStringLiteral("SetSchedules"),
                                               {false, bad, false, QStringLiteral("00:00")});
        EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"))
            << bad.toStdString();
    }
    EXPECT_FALSE(QFile::exists(schedules.path()));
}

TEST_F(GuardServiceTest, HangUpAllActsOnlyWithPolkitsWord) {
    harness.ras.connections = {{1, "Casa"}};
    const QDBusMessage refused = callService(QStringLiteral("HangUpAll"));
    EXPECT_EQ(refused.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    EXPECT_TRUE(harness.ras.hungUp().empty());

    allow({QStringLiteral("it.quorvel.dialsentry.hang-up")});
    const QDBusMessage done = callService(QStringLiteral("HangUpAll"));
    ASSERT_EQ(done.type(), QDBusMessage::ReplyMessage) << done.errorMessage().toStdString();
    EXPECT_EQ(harness.ras.hungUp(), std::vector<platform::RasHandle>{1});
    const QVariantMap report = qdbus_cast<QVariantMap>(done.arguments().value(0));
    EXPECT_EQ(report.value("cause").toString(), "requested");
    EXPECT_EQ(report.value("hungUp").toStringList(), QStringList{"Casa"});
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().fields.value(0).second, QStringLiteral("requested-hang-up"));
}

QString fieldOf(const record::LogRecord& record, const QByteArray& name) {
    for (const auto& [key, value] : record.fields) {
        if (key == name) return value;
    }
    return {};
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The name joins the service's own list with polkit's word only, and the record says who the bus
// knows the caller as.
TEST_F(GuardServiceTest, AuthorizeActsOnlyWithPolkitsWordAndRecordsTheCaller) {
    harness.ras.entries = {"Casa", "Nuova"};
    const QByteArray before = contentOf(harness.appFile());
    const QDBusMessage refused =
        callService(QStringLiteral("Authorize"), {QStringLiteral("Nuova")});
    EXPECT_EQ(refused.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    EXPECT_EQ(contentOf(harness.appFile()), before);

    allow({QStringLiteral("it.quorvel.dialsentry.manage")});
    const QDBusMessage done = callService(QStringLiteral("Authorize"), {QStringLiteral("Nuova")});
    ASSERT_EQ(done.type(), QDBusMessage::ReplyMessage) << done.errorMessage().toStdString();
    EXPECT_EQ(contentOf(harness.appFile()), QByteArray("Casa\r\nNuova\r\n"));
    EXPECT_EQ(serviceProperty(QStringLiteral("AuthorizedNames")).toStringList(),
              (QStringList{"Casa", "Nuova"}));
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(fieldOf(records.back(), "DIALSENTRY_EVENT"), QStringLiteral("authorized"));
    EXPECT_EQ(fieldOf(records.back(), "DIALSENTRY_CONNECTION"), QStringLiteral("Nuova"));
    EXPECT_EQ(fieldOf(records.back(), "DIALSENTRY_CALLER_UID"), QString::number(::getuid()));

    harness.ras.connections = {{2, "Nuova"}};
    harness.watch->tmrConn_Timer();
    EXPECT_TRUE(harness.ras.hungUp().empty());
}

// The hang-up stands: a connection of that name still up is asked to end again.
TEST_F(GuardServiceTest, AuthorizeDoesNotSpareAConnectionThatIsUp) {
    allow({QStringLiteral("it.quorvel.dialsentry.manage")});
    harness.ras.entries = {"Casa", "Nuova"};
    harness.ras.hangUpEndsConnection = false;
    harness.ras.connections = {{3, "Nuova"}};
    harness.watch->tmrConn_Timer();
    ASSERT_EQ(harness.ras.hungUp(), std::vector<platform::RasHandle>{3});

    ASSERT_EQ(callService(QStringLiteral("Authorize"), {QStringLiteral("Nuova")}).type(),
              QDBusMessage::ReplyMessage);
    harness.watch->tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), (std::vector<platform::RasHandle>{3, 3}));
}

TEST_F(GuardServiceTest, AuthorizeRefusesANameThatCannotBeALine) {
    allow({QStringLiteral("it.quorvel.dialsentry.manage")});
    const QByteArray before = contentOf(harness.appFile());
    for (const QString& bad :
         {QString(), QStringLiteral("Casa\nNuova"), QStringLiteral("Casa\r"), QString(257, u'x')}) {
        const QDBusMessage reply = callService(QStringLiteral("Authorize"), {bad});
        EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"))
            << bad.toStdString();
    }
    EXPECT_EQ(contentOf(harness.appFile()), before);
}

// The administrator's file is his: the service adds nothing to it, and says so by name.
TEST_F(GuardServiceTest, AuthorizeIsRefusedWithAnAdministratorsList) {
    allow({QStringLiteral("it.quorvel.dialsentry.manage")});
    const QString path = state.filePath(QStringLiteral("authorized"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Casa\n");
    }
    harness.watch->useList(guard::AuthorizedList::administrator(path, ::getuid()));

    const QDBusMessage reply = callService(QStringLiteral("Authorize"), {QStringLiteral("Nuova")});
    EXPECT_EQ(reply.errorName(), QStringLiteral("it.quorvel.Dialsentry1.Error.AdministratorList"));
    EXPECT_TRUE(reply.errorMessage().contains(path)) << reply.errorMessage().toStdString();
    EXPECT_EQ(contentOf(path), QByteArray("Casa\n"));
}

// A kept file that is not what the service writes gives the design values, and says why.
TEST_F(GuardServiceTest, AGarbledSchedulesFileIsRefusedAndRecorded) {
    QFile file(schedules.path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("disconnect-enabled=yes\ndisconnect-time=99:99\n");
    file.close();
    face->applyKeptSchedules();
    EXPECT_FALSE(harness.watch->disconnectSchedule().checked);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().fields.value(0).second, QStringLiteral("settings-not-kept"));
}

}  // namespace
