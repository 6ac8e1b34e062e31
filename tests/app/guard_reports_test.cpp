// SPDX-License-Identifier: MIT
// What the guard does reaches the record of events and the desktop, once: the guard on doubles
// (and beside them the holders of a modem's port, stand-in programs holding a pseudo-terminal),
// the record captured, and the notifications on python3-dbusmock's notification_daemon (and the
// power-off on its logind) on a private bus.

#include "desktop/guard_reports.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>

#include "doubles/forwarding_remote_access.h"
#include "doubles/watch_harness.h"
#include "platform/linux/logind_power.h"
#include "platform/linux/modem_tty_remote_access.h"
#include "platform/modem_port.h"
#include "support/private_session_bus.h"

namespace {

using platform::linux_backend::ModemPortHolders;
using platform::linux_backend::ModemPorts;
using platform::linux_backend::ModemTtyRemoteAccess;
using testsupport::standInHolder;

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// The notification service and logind on one private bus, the session and system bus of the
// whole program.
class NotificationService : public testsupport::PrivateSessionBus {
  public:
    void SetUp() override {
        PrivateSessionBus::SetUp();
        if (::testing::Test::HasFatalFailure()) return;
        QString error;
        for (const QString& service :
             {QStringLiteral("notification_daemon"), QStringLiteral("logind")}) {
            ASSERT_FALSE(
                testsupport::privateSessionBus->startTemplate(service, {}, &error).isEmpty())
                << error.toStdString();
        }
    }
};
[[maybe_unused]] const ::testing::Environment* const kNotificationService =
    ::testing::AddGlobalTestEnvironment(new NotificationService);

testsupport::PrivateSystemBus* bus() {
    return testsupport::privateSessionBus;
}

// The values a record gives a field, in order.
QStringList valuesOf(const record::LogRecord& record, const char* field) {
    QStringList values;
    for (const auto& [name, value] : record.fields) {
        if (name == field) values << value;
    }
    return values;
}

struct Notified {
    QString method;  // Notify or CloseNotification
    uint id = 0;     // the replaced one (Notify) or the closed one
    QString text;    // "summary | body"
};

// Every Notify and CloseNotification the mock received, oldest first.
QList<Notified> notified() {
    QList<Notified> all;
    for (const QString& method : {QStringLiteral("Notify"), QStringLiteral("CloseNotification")}) {
        const auto calls = bus()->methodCalls(kService, kPath, method);
        if (!calls) continue;
        for (const QVariantList& arguments : *calls) {
            all.append({method, arguments.value(method == QLatin1String("Notify") ? 1 : 0).toUInt(),
                        arguments.value(3).toString() + QStringLiteral(" | ") +
                            arguments.value(4).toString()});
        }
    }
    return all;
}

QStringList shown() {
    QStringList texts;
    for (const Notified& notice : notified()) {
        if (notice.method == QLatin1String("Notify")) texts << notice.text;
    }
    return texts;
}

QStringList waitForShown(qsizetype count) {
    static_cast<void>(QTest::qWaitFor([count] { return shown().size() >= count; }, 10000));
    return shown();
}

// Lets notifications in flight arrive: the mock has then seen all the program sent.
void settle() {
    QTest::qWait(300);
}

// The number the mock will give the next new notification: one more than it gives the test's
// own probe.
uint nextNotificationId() {
    const QDBusMessage reply = bus()->call(kService, kPath, kService, QStringLiteral("Notify"),
                                           {QStringLiteral("probe"), 0U, QString(), QString(),
                                            QString(), QStringList(), QVariantMap(), -1});
    return reply.arguments().value(0).toUInt() + 1;
}

class GuardReportsTest : public ::testing::Test {
  protected:
    GuardReportsTest() {
        firstId = nextNotificationId();
        bus()->clearCalls(kService, kPath);
        harness.ras.entries = {"Casa"};
        reports.emplace(harness.create(), log, notices, QStringLiteral("pppd"),
                        [this] { return harness.clock; });
        EXPECT_TRUE(QTest::qWaitFor([this] { return notifier.serviceThere(); }, 10000));
        harness.watch->EnumTelf();
        records.clear();
    }

    // One check a second for `seconds` seconds.
    void checkFor(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            harness.watch->tmrConn_Timer();
            harness.clock = harness.clock.addSecs(1);
        }
    }

    QStringList events() const {
        QStringList list;
        for (const record::LogRecord& record : records)
            list << valuesOf(record, "DIALSENTRY_EVENT").value(0);
        return list;
    }

    uint firstId = 0;  // the number of the program's first notification
    std::vector<record::LogRecord> records;
    record::EventLog log{[this](const record::LogRecord& record) { records.push_back(record); }};
    desktop::DesktopNotifier notifier;
    desktop::GuardNotices notices{notifier};
    doubles::WatchHarness harness;
    std::optional<app::GuardReports> reports;
};

TEST_F(GuardReportsTest, TheStartIsRecordedWithTheBackendTheFileAndTheEntries) {
    harness.watch->EnumTelf();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_EVENT"), QStringList{"start"});
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_BACKEND"), QStringList{"pppd"});
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_FILE"), QStringList{harness.appFile()});
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_ENTRIES"), QStringList{"1"});
}

// The connection refused comes first, apart from those hung up only because of it.
TEST_F(GuardReportsTest, AHangUpNamesTheIntruderFirst) {
    harness.ras.connections = {{1, "Casa"}, {2, "Sconosciuta"}};
    harness.watch->tmrConn_Timer();

    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_EVENT"), QStringList{"hang-up"});
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_UNAUTHORIZED"), QStringList{"Sconosciuta"});
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_CONNECTION"), (QStringList{"Casa", "Sconosciuta"}));
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_HUNG_UP"), (QStringList{"Casa", "Sconosciuta"}));
    EXPECT_TRUE(records[0].message.startsWith(QStringLiteral("«Sconosciuta» non autorizzata.")))
        << records[0].message.toStdString();
    EXPECT_EQ(waitForShown(1), QStringList{QStringLiteral(
                                   "CONNESSIONE INTERROTTA! | Non autorizzata: «Sconosciuta»\n"
                                   "Interrotta con essa: «Casa»")});
}

// An authorized entry rewritten after the start is one record and one notification, however
// many checks and reports follow; its connection, once dialed, is refused for its change.
TEST_F(GuardReportsTest, ARewrittenEntryIsToldOnceAndItsConnectionRefusedForIt) {
    harness.ras.entryIdentityAnswers = {"id-casa"};
    harness.ras.entryDialTexts = {"*99#"};
    harness.watch->EnumTelf();
    harness.watch->checkNewConnections();
    records.clear();

    harness.ras.changeEntry("Casa", "id-casa-2", "0900666666");
    checkFor(60);
    harness.ras.entriesChanged();
    ASSERT_EQ(events(), QStringList{"entry-changed"});
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_CHANGED"), QStringList{"Casa"});
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_DIAL_BEFORE"), QStringList{"*99#"});
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_DIAL_AFTER"), QStringList{"0900666666"});
    EXPECT_EQ(records[0].message,
              QStringLiteral("«Casa» modificata dopo l'avvio: numero *99# → 0900666666. Sarà "
                             "rifiutata fino al prossimo avvio."));
    EXPECT_EQ(waitForShown(1),
              QStringList{QStringLiteral("Connessione autorizzata modificata: «Casa» | Ora compone "
                                         "0900666666 invece di *99#: sarà rifiutata fino al "
                                         "prossimo avvio.")});

    harness.ras.connections = {{1, "Casa"}};
    harness.ras.identities = {{1, "id-casa-2"}};
    harness.ras.dials = {{1, "0900666666"}};
    checkFor(1);
    ASSERT_EQ(events(), (QStringList{"entry-changed", "hang-up"}));
    EXPECT_EQ(valuesOf(records[1], "DIALSENTRY_UNAUTHORIZED"), QStringList{"Casa"});
    EXPECT_EQ(valuesOf(records[1], "DIALSENTRY_CHANGED"), QStringList{"Casa"});
    EXPECT_TRUE(records[1].message.startsWith(
        QStringLiteral("«Casa» modificata dopo l'avvio: numero *99# → 0900666666. CONNESSIONE "
                       "INTERROTTA!")))
        << records[1].message.toStdString();
    EXPECT_EQ(waitForShown(2).value(1),
              QStringLiteral("CONNESSIONE INTERROTTA! | Non autorizzata: «Casa»\n«Casa» "
                             "modificata dopo l'avvio: numero *99# → 0900666666"));
    settle();
    EXPECT_EQ(shown().size(), 2);
}

// A minute of a refused hang-up, retried every second, is one notification and one record; its
// end is one more record, and the notification is withdrawn.
TEST_F(GuardReportsTest, AMinuteOfARefusedHangUpIsToldOnce) {
    harness.ras.connections = {{2, "Sconosciuta"}};
    harness.ras.hangUpFailure = platform::kRasAccessDenied;
    checkFor(60);
    settle();

    EXPECT_EQ(harness.ras.hungUp().size(), 60u);
    EXPECT_EQ(events(), QStringList{"hang-up-failed"});
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_NOT_HUNG_UP"), QStringList{"Sconosciuta"});
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_REASON"), QStringList{"accesso negato"});
    EXPECT_EQ(shown(), QStringList{QStringLiteral(
                           "CONNESSIONE NON INTERROTTA! | Non autorizzata: «Sconosciuta»\n"
                           "Impossibile interrompere «Sconosciuta»: accesso negato")});

    harness.ras.connections.clear();
    checkFor(1);
    ASSERT_EQ(events(), (QStringList{"hang-up-failed", "hang-up-failure-over"}));
    EXPECT_EQ(valuesOf(records[1], "DIALSENTRY_ATTEMPTS"), QStringList{"60"});
    EXPECT_EQ(valuesOf(records[1], "DIALSENTRY_OUTCOME"), QStringList{"gone"});
    ASSERT_TRUE(QTest::qWaitFor([] { return notified().size() == 2; }, 10000));
    EXPECT_EQ(notified()[1].method, QStringLiteral("CloseNotification"));
    EXPECT_EQ(notified()[1].id, firstId);
}

// While it lasts, the record reminds every ten minutes how many attempts failed.
TEST_F(GuardReportsTest, ALastingFailureIsRemindedEveryTenMinutes) {
    harness.ras.connections = {{2, "Sconosciuta"}};
    harness.ras.hangUpFailure = platform::kRasAccessDenied;
    checkFor(1201);
    EXPECT_EQ(events(),
              (QStringList{"hang-up-failed", "hang-up-still-failing", "hang-up-still-failing"}));
    EXPECT_EQ(valuesOf(records[1], "DIALSENTRY_ATTEMPTS"), QStringList{"601"});
    EXPECT_EQ(valuesOf(records[2], "DIALSENTRY_ATTEMPTS"), QStringList{"1201"});
    settle();
    EXPECT_EQ(shown().size(), 1);
}

// When the failure changes (another reason), the record closes one episode and opens the next,
// and the notification is replaced in place.
TEST_F(GuardReportsTest, AChangedFailureReplacesItsNotificationInPlace) {
    harness.ras.connections = {{2, "Sconosciuta"}};
    harness.ras.hangUpFailure = platform::kRasAccessDenied;
    checkFor(3);
    ASSERT_EQ(waitForShown(1).size(), 1);
    harness.ras.hangUpFailure = platform::kRasServiceUnavailable;
    checkFor(3);

    EXPECT_EQ(events(), (QStringList{"hang-up-failed", "hang-up-failure-over", "hang-up-failed"}));
    EXPECT_EQ(valuesOf(records[1], "DIALSENTRY_OUTCOME"), QStringList{"changed"});
    const QStringList texts = waitForShown(2);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[1].endsWith(QStringLiteral("servizio non disponibile")));
    EXPECT_EQ(notified()[1].id, firstId) << "not replaced in place";
}

TEST_F(GuardReportsTest, ABlindGuardIsToldOnceAndItsRecoveryWithdrawsTheNotice) {
    harness.ras.blindSpotAnswer = platform::kRasProcessesHidden;
    checkFor(60);
    settle();
    EXPECT_EQ(events(), QStringList{"blind"});
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_REASON"),
              QStringList{"i processi degli altri utenti sono nascosti (hidepid)"});
    EXPECT_EQ(shown(), QStringList{QStringLiteral(
                           "CONNESSIONI NON VERIFICABILI! | Dialsentry non può verificare le "
                           "connessioni attive: i processi degli altri utenti sono nascosti "
                           "(hidepid).")});

    harness.ras.blindSpotAnswer = platform::kRasSuccess;
    checkFor(1);
    EXPECT_EQ(events(), (QStringList{"blind", "blind-over"}));
    ASSERT_TRUE(QTest::qWaitFor([] { return notified().size() == 2; }, 10000));
    EXPECT_EQ(notified()[1].method, QStringLiteral("CloseNotification"));
}

TEST_F(GuardReportsTest, TheScheduledHangUpIsRecordedAsSuch) {
    harness.ras.connections = {{1, "Casa"}};
    harness.watch->setDisconnectSchedule({true, QStringLiteral("10:30")});
    harness.watch->tmrConn_Timer();

    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_EVENT"), QStringList{"scheduled-hang-up"});
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_HUNG_UP"), QStringList{"Casa"});
}

// A minute before, the desktop is told. At the minute logind refuses every request: the user
// gets one notification in place of the warning, with logind's own words, and the record one
// entry.
TEST_F(GuardReportsTest, AnInhibitedPowerOffIsToldOnceWithLogindsMessage) {
    ASSERT_TRUE(bus()->addMethod(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOffWithFlags"),
        QStringLiteral("t"), QString(),
        QStringLiteral("raise dbus.exceptions.DBusException('Operation inhibited by \"backup\"', "
                       "name='org.freedesktop.login1.OperationInhibited')")));
    platform::linux_backend::LogindPower logind(bus()->connection());
    harness.powerLayer = &logind;
    reports.reset();
    harness.create();
    reports.emplace(*harness.watch, log, notices, QStringLiteral("pppd"),
                    [this] { return harness.clock; });

    harness.watch->setShutdownSchedule({true, QStringLiteral("10:31")});
    harness.watch->tmrConn_Timer();
    ASSERT_EQ(waitForShown(1).value(0).section(QStringLiteral(" | "), 0, 0),
              QStringLiteral("Spegnimento computer alle 10:31"));
    EXPECT_TRUE(records.empty());

    harness.clock.setTime(QTime(10, 31, 5));
    checkFor(3);
    settle();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_RESULT"), QStringList{"refused"});
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_DETAIL"),
              QStringList{"org.freedesktop.login1.OperationInhibited: Operation inhibited by "
                          "\"backup\""});
    const QList<Notified> all = notified();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].id, 0u);
    EXPECT_EQ(all[1].id, firstId) << "not in place of the warning";
    EXPECT_EQ(all[1].text,
              QStringLiteral("Spegnimento computer alle 10:31 non eseguito | Il sistema ha "
                             "rifiutato lo spegnimento: org.freedesktop.login1.OperationInhibited: "
                             "Operation inhibited by &quot;backup&quot;"));
}

// The holders of a modem's port beside the connections of the doubles: a pseudo-terminal that
// the test names as the modem's port, and stand-in programs that hold it (see modem_port.h).
class ModemTtyReportsTest : public ::testing::Test {
  protected:
    ModemTtyReportsTest() {
        bus()->clearCalls(kService, kPath);
        const std::filesystem::path root = folder.path().toStdString();
        for (const char* place : {"class/tty", "udev/data"})
            std::filesystem::create_directories(root / place);
        ModemPorts ports({root / "class/tty", root / "udev/data", "/dev"});
        ports.setNamedPorts({port.node()});
        tty = std::make_unique<ModemTtyRemoteAccess>(
            std::make_unique<doubles::ForwardingRemoteAccess>(harness.ras),
            std::make_unique<ModemPortHolders>(std::move(ports)));
        harness.ras.entries = {"Casa"};
        harness.remoteAccess = tty.get();
        reports.emplace(harness.create(), log, notices, QStringLiteral("pppd"),
                        [this] { return harness.clock; });
        EXPECT_TRUE(QTest::qWaitFor([this] { return notifier.serviceThere(); }, 10000));
        harness.watch->EnumTelf();
        records.clear();
    }

    void checkFor(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            harness.watch->tmrConn_Timer();
            harness.clock = harness.clock.addSecs(1);
        }
    }

    QStringList events() const {
        QStringList list;
        for (const record::LogRecord& record : records)
            list << valuesOf(record, "DIALSENTRY_EVENT").value(0);
        return list;
    }

    QTemporaryDir folder;
    testsupport::ModemPort port;
    std::vector<record::LogRecord> records;
    record::EventLog log{[this](const record::LogRecord& record) { records.push_back(record); }};
    desktop::DesktopNotifier notifier;
    desktop::GuardNotices notices{notifier};
    doubles::WatchHarness harness;
    std::unique_ptr<ModemTtyRemoteAccess> tty;
    std::optional<app::GuardReports> reports;
};

// It dials by itself, with no pppd: it is ended, with the connection that was up beside it.
TEST_F(ModemTtyReportsTest, AProgramThatDialsTheModemIsEndedRecordedOnceAndNotifiedOnce) {
    harness.ras.connections = {{1, "Casa"}};
    auto minicom = port.startHolder(standInHolder(QStringLiteral("minicom")),
                                    {QStringLiteral("minicom")}, "ATDT0900123456\r");
    ASSERT_TRUE(minicom);

    checkFor(1);
    EXPECT_EQ(minicom->endingSignal(5000), SIGTERM);
    checkFor(5);
    settle();

    const QString name = QString::fromStdString(port.name()) + QStringLiteral(" (minicom)");
    EXPECT_EQ(events(), QStringList{"hang-up"});
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_UNAUTHORIZED"), QStringList{name});
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_HUNG_UP"), (QStringList{"Casa", name}));
    EXPECT_EQ(shown(), QStringList{QStringLiteral("CONNESSIONE INTERROTTA! | Non autorizzata: «") +
                                   name + QStringLiteral("»\nInterrotta con essa: «Casa»")});
    EXPECT_EQ(harness.ras.hungUp(), std::vector<platform::RasHandle>{1});
}

// A program's file may be named anything: the name is kept as bytes in the record, with no line
// break, and shown to the desktop as text, never as markup.
TEST_F(ModemTtyReportsTest, AHostileProgramNameIsRecordedAndShownAsPlainText) {
    const QString hostile = folder.filePath(QStringLiteral("<a href=\"x\">ok<b>\nrm"));
    ASSERT_TRUE(QFile::copy(standInHolder(QStringLiteral("minicom")), hostile));
    ASSERT_TRUE(QFile::setPermissions(hostile, QFile::ReadOwner | QFile::ExeOwner));
    auto holder = port.startHolder(hostile, {QStringLiteral("x")}, "ATD*99#\r");
    ASSERT_TRUE(holder);

    checkFor(1);
    EXPECT_EQ(holder->endingSignal(5000), SIGTERM);
    checkFor(2);
    settle();

    const QString name =
        QString::fromStdString(port.name()) + QStringLiteral(" (<a href=\"x\">ok<b>\uFFFDrm)");
    ASSERT_EQ(events(), QStringList{"hang-up"});
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_UNAUTHORIZED"), QStringList{name});
    ASSERT_EQ(shown().size(), 1);
    EXPECT_TRUE(shown()[0].contains(QStringLiteral("&lt;a href=&quot;x&quot;&gt;ok&lt;b&gt;")))
        << shown()[0].toStdString();
}

// The modem's own programs, and the pppd of a connection that is authorized, hold the port.
TEST_F(ModemTtyReportsTest, TheModemsProgramsAndAnAuthorizedPppdSurvive) {
    if (::geteuid() != 0) GTEST_SKIP() << "the modem's programs and pppd run as root";
    harness.ras.connections = {{1, "Casa"}};  // what the pppd layer lists for the pppd
    auto pppd = port.startHolder(
        standInHolder(QStringLiteral("pppd")),
        {QStringLiteral("pppd"), QStringLiteral("call"), QStringLiteral("Casa")}, "ATDT*99#\r");
    auto modemManager = port.startHolder(standInHolder(QStringLiteral("ModemManager")),
                                         {QStringLiteral("/usr/sbin/ModemManager")}, "AT+CSQ\r");
    auto networkManager = port.startHolder(
        standInHolder(QStringLiteral("NetworkManager")),
        {QStringLiteral("/usr/sbin/NetworkManager"), QStringLiteral("--no-daemon")},
        "AT+CGDCONT?\r");
    ASSERT_TRUE(pppd && modemManager && networkManager);

    checkFor(3);
    settle();

    EXPECT_FALSE(pppd->endingSignal(200).has_value());
    EXPECT_FALSE(modemManager->endingSignal(0).has_value());
    EXPECT_FALSE(networkManager->endingSignal(0).has_value());
    EXPECT_TRUE(events().isEmpty()) << events().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(harness.status, QStringLiteral("Connessione attiva: Casa"));
}

}  // namespace
