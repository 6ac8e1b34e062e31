// SPDX-License-Identifier: MIT
// The guard's face on the bus, in the test's own process: the watch on doubles, the service on a
// private bus with python3-dbusmock's polkitd, and a caller on a connection of its own.

#include "guard_service.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <optional>

#include "bus/guard_codec.h"
#include "bus/service_contract.h"
#include "doubles/watch_harness.h"
#include "platform/linux/bus_types.h"
#include "support/private_system_bus.h"

namespace {

const QString kPolkit = QStringLiteral("org.freedesktop.PolicyKit1");
const QString kAuthority = QStringLiteral("/org/freedesktop/PolicyKit1/Authority");
const QString kName = QLatin1String(bus::kName);
const QString kPath = QLatin1String(bus::kPath);

// Set from SetUp() until TearDown(). The helpers below dereference it unchecked, so they may run
// only from fixtures and tests, not from static initialisers.
testsupport::PrivateSystemBus* bus = nullptr;

class PolkitBus : public ::testing::Environment {
  public:
    void SetUp() override {
        service::PolkitAuthority::prepareBusTypes();  // as dialsentryd does, before its bus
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
// Registration has to happen before RUN_ALL_TESTS(), hence a static initialiser; the variable
// exists for that effect alone. googletest owns the environment and deletes it.
[[maybe_unused]] const ::testing::Environment* const kPolkitBus =
    ::testing::AddGlobalTestEnvironment(new PolkitBus);

// Gives the mock the action ids to grant, in place of the ones before; an empty list refuses them
// all. A failed ASSERT leaves this function only, and the calling test goes on.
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
    // The service lives on this same thread, so a blocking call would hold up the loop that has to
    // answer it.
    QDBusPendingCallWatcher pending(bus->connection().asyncCall(call));
    // EXPECT and not ASSERT, because ASSERT returns no value and this function must return a
    // message. After ten seconds without an answer the reply is an invalid message, which the
    // caller's checks then report.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 10000));
    return pending.reply();
}

QVariant serviceProperty(const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        kName, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("it.quorvel.Dialsentry1") << name;
    QDBusPendingCallWatcher pending(bus->connection().asyncCall(get));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 10000));
    // Get wraps its result in a D-Bus variant, so it is unwrapped once here. An error or a missing
    // reply ends as an invalid QVariant, which reads as an empty string or list in the caller's
    // comparison.
    return pending.reply().arguments().value(0).value<QDBusVariant>().variant();
}

// The service's own connection, apart from the callers'.
QDBusConnection serviceConnection() {
    // Qt keeps connections by name: the first call opens this one, and later calls with the same
    // name return it again, which is how the fixture's constructor, destructor and polkit member
    // come to share it.
    return QDBusConnection::connectToBus(bus->address(), QStringLiteral("dialsentryd"));
}

class GuardServiceTest : public ::testing::Test {
  protected:
    GuardServiceTest() : schedules(state.filePath(QStringLiteral("schedules"))) {
        allow({});
        harness.ras.entries = {"Casa"};
        harness.load();
        face.emplace(*harness.watch, QStringLiteral("NetworkManager"), log, schedules, identities,
                     polkit, serviceConnection(), [this] { return harness.clock; });
        QString error;
        administration.emplace(*harness.watch, paths, log, [this] {
            face->applyKeptSchedules();
            face->applyKeptIdentities();
        });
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
    service::IdentitiesFile identities{state.filePath(QStringLiteral("identities"))};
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
    // One timer tick, made by hand; the service reports what the watch found in it.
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
    EXPECT_FALSE(report.contains("changed"));  // no entry was rewritten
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
    // The hang-up is refused each time, so Intruso is still connected at the next tick; thirty
    // ticks must give a single signal.
    for (int i = 0; i < 30; ++i) harness.watch->tmrConn_Timer();
    ASSERT_EQ(hungUp.size(), 1);
    EXPECT_EQ(hungUp[0][0].toMap().value("episode").toString(), "started");
    EXPECT_EQ(hungUp[0][0].toMap().value("reasons").toStringList(), QStringList{"accesso negato"});

    // The failure code stays set. It is the connection going away that ends the episode.
    harness.ras.connections.clear();
    harness.watch->tmrConn_Timer();
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended[0][0].toString(), "hang-up-failure");
}

TEST_F(GuardServiceTest, SchedulesAreSetOnlyWithPolkitsWordAndKept) {
    const QVariantList wanted{true, QStringLiteral("22:30"), true, QStringLiteral("07:05")};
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

// Over the bus a time is exactly HH:MM; the window's own fields are more forgiving, and the
// window hands the service its times as HH:MM.
TEST_F(GuardServiceTest, AnythingButHHColonMMIsInvalidTime) {
    allow({QStringLiteral("it.quorvel.dialsentry.manage")});
    for (const char* bad : {"25:00", "24:00", "12:60", "12.30", "", "12:3x", "1:00", "12:0", "7:5",
                            "012:00", "12:000", " 12:00", "12:00 ", "12:\u0660\u0660"}) {
        const QDBusMessage disconnect = callService(
            QStringLiteral("SetSchedules"), {false, QString::fromUtf8(bad), false, "00:00"});
        EXPECT_EQ(disconnect.errorName(), "it.quorvel.Dialsentry1.Error.InvalidTime") << bad;
        const QDBusMessage shutdown = callService(QStringLiteral("SetSchedules"),
                                                  {false, "00:00", false, QString::fromUtf8(bad)});
        EXPECT_EQ(shutdown.errorName(), "it.quorvel.Dialsentry1.Error.InvalidTime") << bad;
    }
    EXPECT_FALSE(QFile::exists(schedules.path()));
    for (const char* good : {"00:00", "23:59", "09:05"}) {
        const QDBusMessage reply = callService(QStringLiteral("SetSchedules"),
                                               {true, QString::fromUtf8(good), false, "00:00"});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << good;
        EXPECT_EQ(harness.watch->disconnectSchedule().time, QString::fromUtf8(good));
    }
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
    EXPECT_EQ(refused.errorName(), QStringLiteral("it.quorvel.Dialsentry1.Error.NotAuthorized"));
    EXPECT_EQ(contentOf(harness.appFile()), before);

    allow({QStringLiteral("it.quorvel.dialsentry.manage")});
    const QDBusMessage done = callService(QStringLiteral("Authorize"), {QStringLiteral("Nuova")});
    ASSERT_EQ(done.type(), QDBusMessage::ReplyMessage) << done.errorMessage().toStdString();
    EXPECT_EQ(contentOf(harness.appFile()), QByteArray("Casa\r\nNuova\r\n"));
    EXPECT_EQ(serviceProperty(QStringLiteral("AuthorizedNames")).toStringList(),
              (QStringList{"Casa", "Nuova"}));
    // The event, then the call's own record of who was granted what.
    const auto authorized =
        std::find_if(records.begin(), records.end(), [](const record::LogRecord& record) {
            return fieldOf(record, "DIALSENTRY_EVENT") == QStringLiteral("authorized");
        });
    ASSERT_NE(authorized, records.end());
    EXPECT_EQ(fieldOf(*authorized, "DIALSENTRY_CONNECTION"), QStringLiteral("Nuova"));
    EXPECT_EQ(fieldOf(*authorized, "DIALSENTRY_CALLER_UID"), QString::number(::getuid()));
    EXPECT_EQ(fieldOf(records.back(), "DIALSENTRY_METHOD"), QStringLiteral("Authorize"));
    EXPECT_EQ(fieldOf(records.back(), "DIALSENTRY_AUTHORIZATION"), QStringLiteral("granted"));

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
        EXPECT_EQ(reply.errorName(), QStringLiteral("it.quorvel.Dialsentry1.Error.InvalidName"))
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
    EXPECT_EQ(reply.errorName(), QStringLiteral("it.quorvel.Dialsentry1.Error.AdministratorsList"));
    EXPECT_TRUE(reply.errorMessage().contains(path)) << reply.errorMessage().toStdString();
    EXPECT_EQ(contentOf(path), QByteArray("Casa\n"));
}

// A kept file that is not what the service writes gives the design values, and says why.
TEST_F(GuardServiceTest, AGarbledSchedulesFileIsRefusedAndRecorded) {
    QFile file(schedules.path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("disconnect-enabled=yes\ndisconnect-time=99:99\n");
    // Closing flushes the buffered text, so the service reads the whole file and not an empty one.
    file.close();
    face->applyKeptSchedules();
    EXPECT_FALSE(harness.watch->disconnectSchedule().checked);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().fields.value(0).second, QStringLiteral("settings-not-kept"));
}

// The D-Bus types whose signatures QtDBus knows without making them.
bool isBasicBusType(QMetaType type) {
    static const QList<QMetaType> basic = {
        QMetaType::fromType<bool>(),        QMetaType::fromType<uchar>(),
        QMetaType::fromType<short>(),       QMetaType::fromType<ushort>(),
        QMetaType::fromType<int>(),         QMetaType::fromType<uint>(),
        QMetaType::fromType<qlonglong>(),   QMetaType::fromType<qulonglong>(),
        QMetaType::fromType<double>(),      QMetaType::fromType<QString>(),
        QMetaType::fromType<QStringList>(), QMetaType::fromType<QByteArray>(),
        QMetaType::fromType<QDBusVariant>()};
    return basic.contains(type);
}

// Every type in `value`, down through the maps it holds, whose signature is made on first use
// and was not made before the bus.
QStringList unpreparedTypesIn(const QVariant& value) {
    QStringList unprepared;
    if (!isBasicBusType(value.metaType()) &&
        !platform::linux_backend::BusTypes::preparedTypes().contains(value.metaType())) {
        unprepared << QString::fromLatin1(value.metaType().name());
    }
    if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) unprepared << unpreparedTypesIn(*it);
    }
    return unprepared;
}

// What the service marshals on its bus (every property, the hang-up report with failures in it)
// holds no type whose signature a thread could still be making while another reads it.
TEST_F(GuardServiceTest, EveryTypeTheServiceMarshalsWasPreparedBeforeItsBus) {
    harness.ras.connections = {{2, "Intruso"}};
    harness.ras.hangUpFailure = 5;
    harness.watch->tmrConn_Timer();
    const QMetaObject* meta = face->metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        EXPECT_EQ(unpreparedTypesIn(property.read(&*face)).join(", ").toStdString(), "")
            << property.name();
    }
    guard::HangUpReport report;
    report.failed = {{"Intruso", 5}, {"Ufficio", 6}};
    EXPECT_EQ(unpreparedTypesIn(bus::hangUpMap(report, record::Episode::Step::Started))
                  .join(", ")
                  .toStdString(),
              "");
    EXPECT_FALSE(face->LastHangUp().value(QStringLiteral("reasonCodes")).isNull());
}

// What each authorized entry dials is a property, and is kept in the state folder beside the
// snapshot each time the list is taken; entries whose dial cannot be read are left out.
TEST_F(GuardServiceTest, WhatEachEntryDialsIsOnTheBusAndKept) {
    harness.ras.entries = {"Casa", "Lavoro", "Muto"};
    harness.ras.entryIdentityAnswers = {"id-casa", "id-lavoro", "id-muto"};
    harness.ras.entryDialTexts = {"*99#", "APN web.example", ""};
    harness.watch->EnumTelf();
    const QMap<QString, QString> dials =
        qdbus_cast<QMap<QString, QString>>(serviceProperty(QStringLiteral("AuthorizedDials")));
    EXPECT_EQ(dials, (QMap<QString, QString>{{"Casa", "*99#"}, {"Lavoro", "APN web.example"}}));

    QString problem;
    const std::vector<service::IdentitiesFile::Row> kept = identities.load(&problem);
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    EXPECT_EQ(kept,
              (std::vector<service::IdentitiesFile::Row>{{"Casa", "id-casa", "*99#"},
                                                         {"Lavoro", "id-lavoro", "APN web.example"},
                                                         {"Muto", "id-muto", ""}}));
}

// A rewritten entry is one signal and one record, however often it is reported and checked; a
// connection of it is hung up with its change in the report.
TEST_F(GuardServiceTest, ARewrittenEntryIsSignalledAndRecordedOnce) {
    harness.ras.entryIdentityAnswers = {"id-casa"};
    harness.ras.entryDialTexts = {"*99#"};
    harness.watch->EnumTelf();
    harness.watch->checkNewConnections();
    QSignalSpy changed(&*face, &service::GuardService::EntryChanged);
    QSignalSpy hungUp(&*face, &service::GuardService::HungUp);
    records.clear();

    harness.ras.changeEntry("Casa", "id-casa-2", "0900666666");
    for (int i = 0; i < 10; ++i) harness.watch->tmrConn_Timer();
    harness.ras.entriesChanged();
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0], (QVariantList{"Casa", "*99#", "0900666666"}));
    const auto isChange = [](const record::LogRecord& record) {
        return record.fields.value(0).second == QLatin1String("entry-changed");
    };
    EXPECT_EQ(std::count_if(records.begin(), records.end(), isChange), 1);

    harness.ras.connections = {{1, "Casa"}};
    harness.ras.identities = {{1, "id-casa-2"}};
    harness.ras.dials = {{1, "0900666666"}};
    harness.watch->tmrConn_Timer();
    ASSERT_EQ(hungUp.size(), 1);
    const QVariantMap report = hungUp[0][0].toMap();
    EXPECT_EQ(report.value("unauthorized").toStringList(), QStringList{"Casa"});
    EXPECT_EQ(report.value("changed").toStringList(), QStringList{"Casa"});
    EXPECT_EQ(report.value("dialsBefore").toStringList(), QStringList{"*99#"});
    EXPECT_EQ(report.value("dialsAfter").toStringList(), QStringList{"0900666666"});
}

// Names and identities are outside input: whatever bytes they hold come back as they were.
TEST(IdentitiesFile, KeepsAnyBytesAndRefusesWhatItDidNotWrite) {
    QTemporaryDir folder;
    const service::IdentitiesFile file(folder.filePath(QStringLiteral("identities")));
    guard::KnownEntries entries;
    entries.take({"Ta\tb\nc", "100%", "<b>x</b>"}, {"id\t1", "id\n2", ""}, {"*99#", "", "a b"},
                 {"Ta\tb\nc", "100%", "<b>x</b>"});
    ASSERT_EQ(file.save(entries), QString());
    QString problem;
    EXPECT_EQ(file.load(&problem),
              (std::vector<service::IdentitiesFile::Row>{
                  {"100%", "id\n2", ""}, {"<b>x</b>", "", "a b"}, {"Ta\tb\nc", "id\t1", "*99#"}}));
    EXPECT_TRUE(problem.isEmpty());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"identities"});

    for (const QByteArray& garbled :
         {QByteArray("Casa\tid\t*99#\n"), QByteArray("# dialsentry identities 1\nCasa\tid\n")}) {
        QFile written(file.path());
        ASSERT_TRUE(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
        written.write(garbled);
        written.close();
        problem.clear();
        EXPECT_TRUE(file.load(&problem).empty());
        EXPECT_FALSE(problem.isEmpty()) << garbled.toStdString();
    }
}

// A link in its place is replaced, never followed: what it pointed to stays as it was.
TEST(IdentitiesFile, ALinkInItsPlaceIsNeverFollowed) {
    QTemporaryDir folder;
    const QString elsewhere = folder.filePath(QStringLiteral("elsewhere"));
    QFile target(elsewhere);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("untouched");
    target.close();
    const service::IdentitiesFile file(folder.filePath(QStringLiteral("identities")));
    ASSERT_TRUE(QFile::link(elsewhere, file.path()));
    QString problem;
    EXPECT_TRUE(file.load(&problem).empty());
    EXPECT_FALSE(problem.isEmpty());

    guard::KnownEntries entries;
    entries.take({"Casa"}, {"id"}, {"*99#"}, {"Casa"});
    ASSERT_EQ(file.save(entries), QString());
    EXPECT_FALSE(QFileInfo(file.path()).isSymLink());
    EXPECT_EQ(doubles::fileBytes(elsewhere), QByteArray("untouched"));
    problem.clear();
    EXPECT_EQ(file.load(&problem).size(), 1u);
}

// A second service on another connection cannot take the name, and says who holds it.
TEST_F(GuardServiceTest, ANameHeldByAnotherIsRefusedWithItsOwner) {
    QDBusConnection other =
        QDBusConnection::connectToBus(bus->address(), QStringLiteral("second dialsentryd"));
    service::GuardService second(*harness.watch, QStringLiteral("NetworkManager"), log, schedules,
                                 identities, polkit, other, [this] { return harness.clock; });
    QString error;
    EXPECT_FALSE(second.publish(&error));
    const QString owner = serviceConnection().baseService();
    EXPECT_EQ(error, QStringLiteral("impossibile prendere il nome %1: lo possiede già %2 "
                                    "(processo %3)")
                         .arg(kName, owner)
                         .arg(QCoreApplication::applicationPid()))
        << error.toStdString();
    other.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus(QStringLiteral("second dialsentryd"));
}

// A state folder that cannot take the snapshot: nothing is authorized, and the bus says so
// rather than listing the phonebook.
TEST(UnsavedSnapshotOnTheBus, ListsNothingAndSaysWhy) {
    QTemporaryDir state;
    doubles::WatchHarness harness;
    // A folder below a plain file can be written by nobody, not even root.
    QFile plain(harness.appFile());
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    harness.appPath = harness.userDataPath = harness.appFile() + QStringLiteral("/state");
    harness.ras.entries = {"Casa"};
    harness.create();
    std::vector<record::LogRecord> records;
    record::EventLog log{
        [&records](const record::LogRecord& record) { records.push_back(record); }};
    service::SchedulesFile schedules(state.filePath(QStringLiteral("schedules")));
    service::IdentitiesFile identities(state.filePath(QStringLiteral("identities")));
    service::PolkitAuthority polkit{serviceConnection()};
    service::GuardService face(*harness.watch, QStringLiteral("NetworkManager"), log, schedules,
                               identities, polkit, serviceConnection(),
                               [&harness] { return harness.clock; });
    QString error;
    ASSERT_TRUE(face.publish(&error)) << error.toStdString();
    harness.watch->start();

    EXPECT_EQ(serviceProperty(QStringLiteral("AuthorizedNames")).toStringList(), QStringList());
    EXPECT_EQ(serviceProperty(QStringLiteral("ListProblem")).toString(), "not-saved");
    harness.ras.connections = {{1, "Casa"}};
    harness.watch->tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), std::vector<platform::RasHandle>{1});
    EXPECT_EQ(serviceProperty(QStringLiteral("ListProblem")).toString(), "not-saved");
    serviceConnection().unregisterService(kName);
    serviceConnection().unregisterObject(kPath);
}

// The schedules are never written or read through a link planted in the state folder, and a
// FIFO put there does not hold the service.
TEST(KeptSchedules, ALinkInTheirPlaceIsReplacedAndNeverRead) {
    QTemporaryDir state;
    const QString path = state.filePath(QStringLiteral("schedules"));
    const QString target = state.filePath(QStringLiteral("elsewhere"));
    {
        QFile precious(target);
        ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
        precious.write("disconnect-enabled=yes\ndisconnect-time=11:11\n");
    }
    ASSERT_TRUE(QFile::link(target, path));
    const service::SchedulesFile schedules(path);
    QString problem;
    EXPECT_FALSE(schedules.load(&problem).disconnect.checked);
    EXPECT_FALSE(problem.isEmpty());

    EXPECT_EQ(schedules.save({{true, "22:30"}, {false, "00:00"}}), QString());
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "disconnect-enabled=yes\ndisconnect-time=11:11\n");
    problem.clear();
    EXPECT_EQ(schedules.load(&problem).disconnect, (guard::Watch::Schedule{true, "22:30"}));
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    EXPECT_EQ(QDir(state.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"elsewhere", "schedules"}));

    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    problem.clear();
    EXPECT_FALSE(schedules.load(&problem).disconnect.checked);
    EXPECT_FALSE(problem.isEmpty());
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

// What the kept snapshot's entries dialed is kept beside it and put back when the service
// starts again: an entry rewritten while the service was down is told and stays refused, where
// taking it afresh from the phonebook would authorize the rewrite.
TEST_F(GuardServiceTest, AStartWithTheKeptSnapshotPutsBackWhatItsEntriesDialed) {
    harness.ras.entryIdentityAnswers = {"id-casa"};
    harness.ras.entryDialTexts = {"*99#"};
    harness.watch->EnumTelf();
    ASSERT_TRUE(QFile::exists(paths.snapshot()));
    records.clear();

    harness.ras.entryIdentityAnswers = {"id-casa-2"};
    harness.ras.entryDialTexts = {"0900666666"};
    administration->reload(false);
    const std::vector<record::LogRecord> changes = entries(QStringLiteral("entry-changed"));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(field(changes[0], "DIALSENTRY_DIAL_BEFORE"), "*99#");
    EXPECT_EQ(field(changes[0], "DIALSENTRY_DIAL_AFTER"), "0900666666");
    EXPECT_TRUE(changes[0].message.endsWith(
        QStringLiteral("Sarà rifiutata finché l'amministratore non riprende l'istantanea.")))
        << changes[0].message.toStdString();
    using Dials = QMap<QString, QString>;
    EXPECT_EQ(qdbus_cast<Dials>(serviceProperty(QStringLiteral("AuthorizedDials"))),
              (Dials{{"Casa", "*99#"}}));

    harness.ras.connections = {{1, "Casa"}};
    harness.ras.identities = {{1, "id-casa-2"}};
    harness.watch->tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), std::vector<platform::RasHandle>{1});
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

// A fact told in named texts goes on the bus whole, as Told; the minute before the power-off is
// also PowerOff "soon", as older clients hear it, and is not recorded.
TEST_F(GuardServiceTest, TheMinuteBeforeThePowerOffIsToldAndNotRecorded) {
    QSignalSpy told(&*face, &service::GuardService::Told);
    QSignalSpy powerOff(&*face, &service::GuardService::PowerOff);
    harness.watch->setShutdownSchedule({true, QStringLiteral("10:31")});
    harness.clock.setTime(QTime(10, 30, 15));
    records.clear();
    harness.watch->tmrConn_Timer();
    harness.watch->tmrConn_Timer();

    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0][0].toString(), QStringLiteral("power-off-soon"));
    EXPECT_EQ(told[0][1].toMap(), (QVariantMap{{QStringLiteral("time"), QStringLiteral("10:31")}}));
    ASSERT_EQ(powerOff.size(), 1);
    EXPECT_EQ(powerOff[0], (QVariantList{"soon", "10:31", QString()}));
    EXPECT_TRUE(entries(QStringLiteral("power-off-soon")).empty());
}
