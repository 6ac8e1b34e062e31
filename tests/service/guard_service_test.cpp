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
        administration.emplace(*harness.watch, paths, log, [this] { face->applyKeptSchedules(); });
        face->administerWith(&*administration);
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
    QTemporaryDir configuration;
    service::ServicePaths paths{configuration.path(), harness.appFolder()};
    std::optional<service::ServiceAdministration> administration;

    // The record's entries of one event, and one field of an entry.
    std::vector<record::LogRecord> entries(const QString& event) const {
        std::vector<record::LogRecord> found;
        for (const record::LogRecord& entry : records) {
            if (field(entry, "DIALSENTRY_EVENT") == event) found.push_back(entry);
        }
        return found;
    }
    static QString field(const record::LogRecord& entry, const QByteArray& name) {
        for (const auto& [key, value] : entry.fields) {
            if (key == name) return value;
        }
        return {};
    }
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
    EXPECT_EQ(refused.errorName(), QStringLiteral("it.quorvel.Dialsentry1.Error.NotAuthorized"));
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

TEST_F(GuardServiceTest, AMalformedTimeIsInvalidTime) {
    allow({QStringLiteral("it.quorvel.dialsentry.manage")});
    for (const QString& bad : {QStringLiteral("25:00"), QStringLiteral("12.30"), QStringLiteral(""),
                               QStringLiteral("12:3x")}) {
        const QDBusMessage reply = callService(QStringLiteral("SetSchedules"),
                                               {false, bad, false, QStringLiteral("00:00")});
        EXPECT_EQ(reply.errorName(), QStringLiteral("it.quorvel.Dialsentry1.Error.InvalidTime"))
            << bad.toStdString();
    }
    EXPECT_FALSE(QFile::exists(schedules.path()));
}

TEST_F(GuardServiceTest, HangUpAllActsOnlyWithPolkitsWord) {
    harness.ras.connections = {{1, "Casa"}};
    const QDBusMessage refused = callService(QStringLiteral("HangUpAll"));
    EXPECT_EQ(refused.errorName(), QStringLiteral("it.quorvel.Dialsentry1.Error.NotAuthorized"));
    EXPECT_TRUE(harness.ras.hungUp().empty());

    allow({QStringLiteral("it.quorvel.dialsentry.hang-up")});
    const QDBusMessage done = callService(QStringLiteral("HangUpAll"));
    ASSERT_EQ(done.type(), QDBusMessage::ReplyMessage) << done.errorMessage().toStdString();
    EXPECT_EQ(harness.ras.hungUp(), std::vector<platform::RasHandle>{1});
    const QVariantMap report = qdbus_cast<QVariantMap>(done.arguments().value(0));
    EXPECT_EQ(report.value("cause").toString(), "requested");
    EXPECT_EQ(report.value("hungUp").toStringList(), QStringList{"Casa"});
    EXPECT_EQ(entries(QStringLiteral("requested-hang-up")).size(), 1u);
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

struct ChangingCall {
    const char* method;
    const char* action;
    QVariantList arguments;
};

// Every call that changes something is recorded once, refused and then granted, with the
// caller's user and process as the bus knows them; the refusal is the service's own error.
TEST_F(GuardServiceTest, EveryChangingCallIsRecordedOnceWithItsCaller) {
    const std::vector<ChangingCall> calls{
        {"SetSchedules",
         "it.quorvel.dialsentry.manage",
         {true, QStringLiteral("22:30"), false, QStringLiteral("00:00")}},
        {"HangUpAll", "it.quorvel.dialsentry.hang-up", {}},
        {"Reload", "it.quorvel.dialsentry.manage", {}},
        {"Snapshot", "it.quorvel.dialsentry.manage", {}},
    };
    for (const ChangingCall& made : calls) {
        SCOPED_TRACE(made.method);
        allow({});
        records.clear();
        const QDBusMessage refused = callService(QLatin1String(made.method), made.arguments);
        EXPECT_EQ(refused.errorName(),
                  QStringLiteral("it.quorvel.Dialsentry1.Error.NotAuthorized"));
        allow({QLatin1String(made.action)});
        const QDBusMessage granted = callService(QLatin1String(made.method), made.arguments);
        EXPECT_EQ(granted.type(), QDBusMessage::ReplyMessage)
            << granted.errorMessage().toStdString();

        const std::vector<record::LogRecord> audit = entries(QStringLiteral("method-call"));
        ASSERT_EQ(audit.size(), 2u);
        for (const record::LogRecord& entry : audit) {
            EXPECT_EQ(field(entry, "DIALSENTRY_METHOD"), QLatin1String(made.method));
            EXPECT_EQ(field(entry, "DIALSENTRY_CALLER_UID"), QString::number(getuid()));
            EXPECT_EQ(field(entry, "DIALSENTRY_CALLER_PID"), QString::number(getpid()));
            EXPECT_FALSE(field(entry, "DIALSENTRY_CHANGE").isEmpty());
        }
        EXPECT_EQ(field(audit[0], "DIALSENTRY_AUTHORIZATION"), "refused");
        EXPECT_TRUE(field(audit[0], "DIALSENTRY_REASON").contains(QLatin1String(made.action)));
        EXPECT_EQ(field(audit[1], "DIALSENTRY_AUTHORIZATION"), "granted");
    }
}

TEST_F(GuardServiceTest, TheRecordSaysWhatTheSchedulesWereAndBecame) {
    allow({QStringLiteral("it.quorvel.dialsentry.manage")});
    callService(QStringLiteral("SetSchedules"),
                {true, QStringLiteral("22:30"), false, QStringLiteral("07:00")});
    const std::vector<record::LogRecord> audit = entries(QStringLiteral("method-call"));
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(field(audit[0], "DIALSENTRY_CHANGE"),
              "orari: chiusura connessione alle 22:30, spegnimento spento (prima: chiusura "
              "connessione spenta, spegnimento spento)");
}

// The snapshot is kept: an entry made later is refused after a reload (as after a restart),
// until the administrator takes the snapshot again, which says what it added and removed.
TEST_F(GuardServiceTest, TheKeptSnapshotIsWidenedOnlyBySnapshot) {
    ASSERT_TRUE(QFile::exists(paths.snapshot()));
    harness.ras.entries = {"Casa", "Intruso"};
    EXPECT_EQ(service::ServiceAdministration::listInForce(paths).path, paths.snapshot());
    administration->reload(false);
    EXPECT_EQ(serviceProperty(QStringLiteral("AuthorizedNames")).toStringList(),
              QStringList{"Casa"});
    harness.ras.connections = {{2, "Intruso"}};
    harness.watch->tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), std::vector<platform::RasHandle>{2});
    const std::vector<record::LogRecord> reloads = entries(QStringLiteral("reload"));
    ASSERT_EQ(reloads.size(), 1u);
    EXPECT_EQ(field(reloads[0], "DIALSENTRY_CAUSE"), "request");
    EXPECT_TRUE(entries(QStringLiteral("start")).empty());

    harness.ras.entries = {"Intruso", "Ufficio"};
    allow({QStringLiteral("it.quorvel.dialsentry.manage")});
    const QDBusMessage taken = callService(QStringLiteral("Snapshot"));
    ASSERT_EQ(taken.type(), QDBusMessage::ReplyMessage) << taken.errorMessage().toStdString();
    EXPECT_EQ(taken.arguments().value(0).toStringList(), (QStringList{"Intruso", "Ufficio"}));
    EXPECT_EQ(taken.arguments().value(1).toStringList(), QStringList{"Casa"});
    administration->reload(false);
    EXPECT_EQ(serviceProperty(QStringLiteral("AuthorizedNames")).toStringList(),
              (QStringList{"Intruso", "Ufficio"}));
}

struct RefusedSnapshot {
    const char* name;
    std::vector<std::string> phonebook;
    bool administratorsList;
    const char* errorName;
};

// A snapshot that cannot be had, or does not count, leaves the kept one in force.
TEST_F(GuardServiceTest, ASnapshotThatCannotBeHadKeepsTheEarlierOne) {
    const std::vector<RefusedSnapshot> cases{
        {"empty phonebook", {}, false, "it.quorvel.Dialsentry1.Error.PhonebookEmpty"},
        {"administrator's list",
         {"Intruso"},
         true,
         "it.quorvel.Dialsentry1.Error.AdministratorsList"},
    };
    allow({QStringLiteral("it.quorvel.dialsentry.manage")});
    for (const RefusedSnapshot& refused : cases) {
        SCOPED_TRACE(refused.name);
        harness.ras.entries = refused.phonebook;
        QFile list(paths.administratorsList());
        if (refused.administratorsList) {
            ASSERT_TRUE(list.open(QIODevice::WriteOnly));
            list.close();
        }
        const QDBusMessage reply = callService(QStringLiteral("Snapshot"));
        EXPECT_EQ(reply.errorName(), QLatin1String(refused.errorName));
        list.remove();
        administration->reload(false);
        EXPECT_EQ(serviceProperty(QStringLiteral("AuthorizedNames")).toStringList(),
                  QStringList{"Casa"});
    }
}

}  // namespace
