// SPDX-License-Identifier: MIT
// Desktop notifications against python3-dbusmock's notification_daemon on a private session bus;
// a dbus-monitor on the same bus shows what is sent while no service is there.

#include "desktop/desktop_notifier.h"
#include "desktop/guard_notices.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <functional>
#include <string>

#include "doubles/watch_harness.h"
#include "support/private_session_bus.h"

namespace {

using desktop::DesktopNotifier;
using desktop::GuardNotices;
using Step = record::Episode::Step;
using Topic = DesktopNotifier::Topic;

guard::Fact powerOffSoon(const char* time) {
    return {QLatin1String(guard::fact::kPowerOffSoon),
            {{QStringLiteral("time"), QString::fromLatin1(time)}}};
}

// Checks desktop notifications by what reaches the D-Bus service: a mock on a private session bus
// records the calls, notificationOf turns a recorded call into named fields, and the tests compare
// these with the expected text, urgency and hints. The fixture stops the mock after each test, so
// a test that needs it starts it and waits until the notifier reports it before sending anything.
// Where the point is that nothing was sent, no mock is there to ask, and a bus monitor is read
// instead, with marker signals as reference points in its output.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// One Notify call as the mock received it.
struct Notification {
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout = 0;
};

Notification notificationOf(const QVariantList& arguments) {
    Notification seen;
    // Notify takes eight arguments. Any other count gives the default Notification, whose empty
    // summary and zero timeout then fail the comparisons instead of the indexing below running out
    // of range.
    if (arguments.size() != 8) return seen;
    seen.appName = arguments[0].toString();
    seen.replacesId = arguments[1].toUInt();
    seen.appIcon = arguments[2].toString();
    seen.summary = arguments[3].toString();
    seen.body = arguments[4].toString();
    seen.actions = arguments[5].toStringList();
    // Qt delivers a nested a{sv} map as a QDBusArgument still to be unpacked, which toMap() would
    // not do; qdbus_cast does.
    seen.hints = qdbus_cast<QVariantMap>(arguments[6]);
    seen.expireTimeout = arguments[7].toInt();
    return seen;
}

// Everything sent to the notification interface, and the test's own markers, as dbus-monitor
// prints them.
class BusMonitor {
  public:
    explicit BusMonitor(const QString& address) {
        process_.setProgram(QStringLiteral("dbus-monitor"));
        // dbus-monitor prints a message that matches either rule. The service's bus name is also
        // its interface name, so kService serves in the first rule.
        process_.setArguments({QStringLiteral("--address"), address,
                               QStringLiteral("interface='%1'").arg(kService),
                               QStringLiteral("interface='%1'").arg(kMarkerInterface)});
        // Nothing waits here for the monitor to be attached to the bus; a first mark() has to
        // succeed before the output can prove anything.
        process_.start();
    }
    ~BusMonitor() {
        process_.kill();
        process_.waitForFinished(2000);
    }

    // Sends a marker from `bus` until the monitor shows it: everything `bus` sent before it has
    // then been seen too.
    bool mark(QDBusConnection bus, const QString& name) {
        // The output is kept from one call to the next, so every marker needs a new name: a name
        // used before would be found at once and prove nothing.
        const QByteArray seen = "member=" + name.toLatin1();
        return QTest::qWaitFor(
            [&] {
                // Sent again at every poll, since a signal that goes out before the monitor is
                // attached is lost. The output can therefore hold the same marker several times.
                bus.send(QDBusMessage::createSignal(QStringLiteral("/"), kMarkerInterface, name));
                output_ += process_.readAllStandardOutput();
                return output_.contains(seen);
            },
            10000);
    }

    // Holds only what mark() has read from the process so far, so mark() comes first.
    QByteArray output() const { return output_; }

  private:
    static inline const QString kMarkerInterface = QStringLiteral("org.dialsentry.Test");
    QProcess process_;
    QByteArray output_;
};

// Registered while globals are initialised, before the tests run. GoogleTest takes ownership of
// the environment, and the variable exists only to make the call happen.
[[maybe_unused]] const ::testing::Environment* const kPrivateSessionBus =
    ::testing::AddGlobalTestEnvironment(new testsupport::PrivateSessionBus);

testsupport::PrivateSystemBus* bus() {
    return testsupport::privateSessionBus;
}

class Notifications : public ::testing::Test {
  protected:
    // Runs once the test body's locals, the notifier among them, are destroyed. It is also reached
    // by tests that never started the service or have already stopped it.
    void TearDown() override { bus()->stopTemplate(QStringLiteral("notification_daemon")); }

    // A server with the template's own capabilities, which do not hold "actions", or with
    // `capabilities`.
    static void startService(const QString& capabilities = {}) {
        QString error;
        const QStringList parameters =
            capabilities.isEmpty()
                ? QStringList()
                : QStringList{QStringLiteral("--parameters"),
                              QStringLiteral("{\"capabilities\": \"%1\"}").arg(capabilities)};
        ASSERT_FALSE(bus()
                         ->startTemplate(QStringLiteral("notification_daemon"), parameters, &error)
                         .isEmpty())
            << error.toStdString();
    }

    // The notifications the mock has shown, oldest first.
    static QList<Notification> shown() {
        QList<Notification> notifications;
        const auto calls = bus()->methodCalls(kService, kPath, QStringLiteral("Notify"));
        // A failed query looks the same as no calls yet, so polling simply goes on.
        if (!calls) return notifications;
        for (const QVariantList& arguments : *calls) {
            notifications.append(notificationOf(arguments));
        }
        return notifications;
    }

    // Polls the mock until it has at least `count` calls. The result can be longer than `count`,
    // so the callers compare the exact size.
    static QList<Notification> waitForShown(qsizetype count) {
        // On time out the answer is what was shown so far, which the test then finds too short.
        static_cast<void>(QTest::qWaitFor([count] { return shown().size() >= count; }, 10000));
        // Asks the mock once more, so the list may hold calls that came after the last poll.
        return shown();
    }
};

// One row of the table below: what to send through GuardNotices, and how it must look when it
// arrives.
struct NotificationCase {
    std::string name;
    std::function<void(GuardNotices&)> send;
    QString summary;
    QString body;
    // The value of the urgency hint, a single byte on the bus: 1 is normal and 2 critical.
    uchar urgency;
    QString category;  // empty: no category hint
};

// Leaves `cause` and `late` at their defaults; a case about a scheduled or late hang-up sets them
// afterwards.
guard::HangUpReport report(std::vector<std::string> unauthorized, std::vector<std::string> hungUp,
                           std::vector<guard::HangUpFailure> failed = {}) {
    guard::HangUpReport made;
    made.unauthorized = std::move(unauthorized);
    made.hungUp = std::move(hungUp);
    made.failed = std::move(failed);
    return made;
}

DesktopNotifier::Notice plain(const QString& summary, const QString& body) {
    return {summary, body, DesktopNotifier::Urgency::Normal, QString()};
}

// The fixture's TearDown runs between the cases, so each one meets a fresh mock with no calls from
// the case before.
class EachNotification : public Notifications,
                         public ::testing::WithParamInterface<NotificationCase> {};

TEST_P(EachNotification, ReachesTheServiceAsTheProgramsNotification) {
    startService();
    DesktopNotifier notifier;
    GuardNotices notices(notifier);
    // A notification sent before the notifier has noticed the service would be dropped, not kept
    // for later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifier.serviceThere(); }, 10000));

    GetParam().send(notices);

    const QList<Notification> notifications = waitForShown(1);
    ASSERT_EQ(notifications.size(), 1);
    const Notification& seen = notifications.first();
    EXPECT_EQ(seen.appName, QStringLiteral("Dialsentry"));
    // Zero asks for a new notification instead of replacing an earlier one.
    EXPECT_EQ(seen.replacesId, 0U);
    EXPECT_EQ(seen.appIcon, QStringLiteral("dialsentry"));
    EXPECT_EQ(seen.summary, GetParam().summary);
    EXPECT_EQ(seen.body, GetParam().body);
    EXPECT_TRUE(seen.actions.isEmpty());
    // A missing hint would read as 0, which matches neither of the urgencies in the table.
    EXPECT_EQ(seen.hints.value(QStringLiteral("urgency")).value<uchar>(), GetParam().urgency);
    EXPECT_EQ(seen.hints.value(QStringLiteral("desktop-entry")).toString(),
              QStringLiteral("dialsentry"));
    // A missing hint reads as an empty string, which is what the cases without a category expect.
    EXPECT_EQ(seen.hints.value(QStringLiteral("category")).toString(), GetParam().category);
    // -1 leaves it to the server how long the notification stays.
    EXPECT_EQ(seen.expireTimeout, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Events, EachNotification,
    ::testing::Values(
        NotificationCase{"HungUp",
                         [](GuardNotices& n) { n.hungUp(report({"Estranea"}, {"Estranea"})); },
                         QStringLiteral("CONNESSIONE INTERROTTA!"),
                         QStringLiteral("Non autorizzata: «Estranea»"), 1,
                         QStringLiteral("network.disconnected")},
        NotificationCase{
            "HungUpWithOthers",
            [](GuardNotices& n) {
                n.hungUp(report({"Estranea", "Altra"}, {"Casa", "Estranea", "Ufficio", "Altra"}));
            },
            QStringLiteral("CONNESSIONE INTERROTTA!"),
            QStringLiteral("Non autorizzate: «Estranea», «Altra»\n"
                           "Interrotte con essa: «Casa», «Ufficio»"),
            1, QStringLiteral("network.disconnected")},
        NotificationCase{"ScheduledLate",
                         [](GuardNotices& n) {
                             guard::HangUpReport scheduled = report({}, {"Casa"});
                             scheduled.cause = guard::HangUpCause::Scheduled;
                             scheduled.late = true;
                             n.hungUp(scheduled);
                         },
                         QStringLiteral("Chiusura programmata delle connessioni"),
                         QStringLiteral("Connessione interrotta: «Casa»\nIn ritardo: l'orario è "
                                        "passato senza controllo."),
                         1, QStringLiteral("network.disconnected")},
        NotificationCase{"HangUpFailed",
                         [](GuardNotices& n) {
                             n.hangUpFailure(report({"Estranea"}, {},
                                                    {{"Estranea", platform::kRasAccessDenied}}),
                                             Step::Started);
                         },
                         QStringLiteral("CONNESSIONE NON INTERROTTA!"),
                         QStringLiteral("Non autorizzata: «Estranea»\nImpossibile interrompere "
                                        "«Estranea»: accesso negato"),
                         2, QStringLiteral("network.error")},
        NotificationCase{
            "Blind",
            [](GuardNotices& n) { n.blind(platform::kRasServiceUnavailable, Step::Started); },
            QStringLiteral("CONNESSIONI NON VERIFICABILI!"),
            QStringLiteral("Dialsentry non può verificare le connessioni attive: "
                           "servizio non disponibile."),
            2, QStringLiteral("network.error")},
        NotificationCase{"PowerOffSoon", [](GuardNotices& n) { n.told(powerOffSoon("07:05")); },
                         QStringLiteral("Spegnimento computer alle 07:05"),
                         QStringLiteral("Il computer si spegnerà tra un minuto: salvare il lavoro "
                                        "aperto."),
                         2, QString()},
        NotificationCase{"PowerOffMissed",
                         [](GuardNotices& n) {
                             n.powerOff({.time = QStringLiteral("07:05"),
                                         .accepted = false,
                                         .error = 0,
                                         .detail = {},
                                         .missed = true});
                         },
                         QStringLiteral("Spegnimento computer alle 07:05 non eseguito"),
                         QStringLiteral("L'orario è passato mentre il computer era sospeso o "
                                        "l'orologio è stato spostato: lo spegnimento non viene "
                                        "eseguito in ritardo."),
                         1, QString()},
        // Servers may read the body as markup: outside names are shown as the text they are.
        NotificationCase{"MarkupInANameIsEscaped",
                         [](GuardNotices& n) {
                             n.hungUp(report({"<b>Casa</b> & \"Co\""}, {"<b>Casa</b> & \"Co\""}));
                         },
                         QStringLiteral("CONNESSIONE INTERROTTA!"),
                         QStringLiteral("Non autorizzata: «&lt;b&gt;Casa&lt;/b&gt; &amp; "
                                        "&quot;Co&quot;»"),
                         1, QStringLiteral("network.disconnected")}),
    [](const auto& test) { return test.param.name; });

// What lasts is one notification: each topic's next one replaces it in place, also one sent
// before the server has numbered the last, and a withdrawn one is closed.
TEST_F(Notifications, ATopicKeepsOneNotificationReplacedInPlaceAndWithdrawn) {
    startService();
    DesktopNotifier notifier;
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifier.serviceThere(); }, 10000));

    // The four calls follow each other without a return to the event loop, so the server's number
    // for "a" cannot have been handled yet. "b" and "c" have to wait for it, while "other" belongs
    // to another topic and goes out at once.
    notifier.show(Topic::Blind, plain(QStringLiteral("a"), QStringLiteral("1")));
    notifier.show(Topic::Blind, plain(QStringLiteral("b"), QStringLiteral("2")));
    notifier.show(Topic::Blind, plain(QStringLiteral("c"), QStringLiteral("3")));
    notifier.show(Topic::HangUp, plain(QStringLiteral("other"), QStringLiteral("4")));
    // Waiting runs the event loop, which lets the answer to "a" arrive and "c" go out. Four calls
    // to show() thus make three Notify calls.
    const QList<Notification> notifications = waitForShown(3);
    ASSERT_EQ(notifications.size(), 3);
    EXPECT_EQ(notifications[0].summary, QStringLiteral("a"));
    EXPECT_EQ(notifications[1].summary, QStringLiteral("other"));
    EXPECT_EQ(notifications[1].replacesId, 0U);
    EXPECT_EQ(notifications[2].summary, QStringLiteral("c"));  // "b" was overtaken while waiting
    // The server chooses the number, so here it need only differ from 0; the close below must then
    // name the same one.
    EXPECT_NE(notifications[2].replacesId, 0U);

    notifier.withdraw(Topic::Blind);
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            const auto closed =
                bus()->methodCalls(kService, kPath, QStringLiteral("CloseNotification"));
            return closed && closed->size() == 1;
        },
        10000));
    const auto closed = bus()->methodCalls(kService, kPath, QStringLiteral("CloseNotification"));
    // value(0) gives 0 for a call without arguments, which cannot equal the number checked above.
    EXPECT_EQ(closed->first().value(0).toUInt(), notifications[2].replacesId);
}

// No notification service: nothing at all goes out, however many notifications come; once a
// service appears they are shown, and once it has gone nothing goes out again.
TEST_F(Notifications, NothingIsSentWhileNoServiceIsThere) {
    DesktopNotifier notifier;
    GuardNotices notices(notifier);
    BusMonitor monitor(bus()->address());
    ASSERT_TRUE(monitor.mark(QDBusConnection::sessionBus(), QStringLiteral("Ready")));

    notices.hungUp(report({"Estranea"}, {"Estranea"}));
    notices.blind(platform::kRasServiceUnavailable, Step::Started);
    notices.told(powerOffSoon("22:30"));
    ASSERT_TRUE(monitor.mark(QDBusConnection::sessionBus(), QStringLiteral("Absent")));
    EXPECT_FALSE(notifier.serviceThere());

    startService();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifier.serviceThere(); }, 10000));
    notices.hungUp(report({"Casa"}, {"Casa"}));
    const QList<Notification> notifications = waitForShown(1);
    ASSERT_EQ(notifications.size(), 1);
    EXPECT_EQ(notifications.first().body, QStringLiteral("Non autorizzata: «Casa»"));

    bus()->stopTemplate(QStringLiteral("notification_daemon"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notifier.serviceThere(); }, 10000));
    notices.told(powerOffSoon("22:30"));
    ASSERT_TRUE(monitor.mark(QDBusConnection::sessionBus(), QStringLiteral("Gone")));

    const QByteArray seen = monitor.output();
    EXPECT_EQ(seen.count("member=Notify"), 1) << seen.toStdString();
    EXPECT_LT(seen.indexOf("member=Absent"), seen.indexOf("member=Notify"));
}

TEST_F(Notifications, NothingAndNoFaultWithoutASessionBus) {
    // No socket exists at this path, so the connection fails at once. It has a name of its own and
    // leaves the default session connection alone.
    const QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/dialsentry-test-bus"), QStringLiteral("nowhere"));
    ASSERT_FALSE(nowhere.isConnected());
    DesktopNotifier notifier(nowhere);

    notifier.show(Topic::HangUp, plain(QStringLiteral("a"), QStringLiteral("b")));
    notifier.withdraw(Topic::HangUp);

    EXPECT_FALSE(notifier.serviceThere());
}

// A service that does not answer never holds the program: the notification is sent, not waited
// for, and shown once the service runs again. A wait for the answer would last the bus's
// 25-second reply timeout.
TEST_F(Notifications, AServiceThatDoesNotAnswerDoesNotHoldTheProgram) {
    startService();
    DesktopNotifier notifier;
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifier.serviceThere(); }, 10000));
    const auto pid =
        static_cast<pid_t>(bus()->connection().interface()->servicePid(kService).value());
    // kill() with 0 would signal the whole process group, this test included, and a failed lookup
    // yields 0.
    ASSERT_GT(pid, 0);

    // A stopped process keeps its bus name, so the service still counts as present but answers
    // nothing.
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    QElapsedTimer held;
    held.start();
    notifier.show(Topic::HangUp, plain(QStringLiteral("a"), QStringLiteral("1")));
    notifier.show(Topic::PowerOff, plain(QStringLiteral("b"), QStringLiteral("2")));
    // Withdrawn while the number of "a" is still unknown, the case in which waiting for the answer
    // would be tempting.
    notifier.withdraw(Topic::HangUp);
    const qint64 heldMs = held.elapsed();
    // Resumed before the checks, since the mock has to run again to record the calls and to be
    // asked for them.
    ASSERT_EQ(::kill(pid, SIGCONT), 0);

    // The bound leaves room for a slow machine, yet a single wait for a reply would exceed it.
    EXPECT_LT(heldMs, 10000);
    // The withdrawn "a" counts too: its Notify had already been sent.
    EXPECT_EQ(waitForShown(2).size(), 2);
}

// The server tells of a notification's action or close, as one that shows buttons does.
void serverSends(const QString& signal, const QVariantList& arguments, const QString& signature) {
    const QDBusMessage answer =
        bus()->mock(kService, kPath, QStringLiteral("EmitSignal"),
                    {kService, signal, signature, QVariant::fromValue(arguments)});
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
}

// The user presses `key` on notification `id` until `done`, as the button may be pressed before
// the program has heard the number the server gave the notification.
bool pressUntil(uint id, const QString& key, const std::function<bool()>& done) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        serverSends(QStringLiteral("ActionInvoked"), {id, key}, QStringLiteral("us"));
        if (QTest::qWaitFor(done, 500)) return true;
    }
    return false;
}

// Started with authorization offered; `chosen` keeps the names the user authorized.
class Authorization : public Notifications {
  protected:
    void start(const QString& capabilities) {
        startService(capabilities);
        notices.offerAuthorization([this](const std::string& name) { chosen.push_back(name); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return notifier.serviceThere(); }, 10000));
        // The capabilities are asked once the server is known to run.
        if (capabilities.contains(QLatin1String("actions"))) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return notifier.showsActions(); }, 10000));
        }
    }
    // The id the mock gave the last notification: it numbers them from 1.
    static uint lastId() { return static_cast<uint>(shown().size()); }

    DesktopNotifier notifier;
    GuardNotices notices{notifier};
    std::vector<std::string> chosen;
};

// Each refused name that can be a line gets its button, each once; the others none.
TEST_F(Authorization, IsOfferedForEachRefusedNameThatCanBeALine) {
    start(QStringLiteral("body actions"));
    notices.hungUp(report({"Estranea", "rotta\nriga", "Estranea", "Altra", ""}, {"Estranea"}));

    const QList<Notification> notifications = waitForShown(1);
    ASSERT_EQ(notifications.size(), 1);
    EXPECT_EQ(notifications[0].actions, (QStringList{"authorize-0", "Autorizza «Estranea»",
                                                     "authorize-1", "Autorizza «Altra»"}));
    EXPECT_EQ(
        notifications[0].body,
        QStringLiteral("Non autorizzate: «Estranea», «rotta\nriga», «Estranea», «Altra», «»"));
}

// The same text, without the buttons, where the server shows none.
TEST_F(Authorization, IsNotOfferedWhereTheServerHasNoActions) {
    start(QStringLiteral("body"));
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            const auto asked =
                bus()->methodCalls(kService, kPath, QStringLiteral("GetCapabilities"));
            return asked && !asked->isEmpty();
        },
        10000));
    QTest::qWait(100);  // its answer in
    notices.hungUp(report({"Estranea"}, {"Estranea"}));

    const QList<Notification> notifications = waitForShown(1);
    ASSERT_EQ(notifications.size(), 1);
    EXPECT_TRUE(notifications[0].actions.isEmpty());
    EXPECT_EQ(notifications[0].body, QStringLiteral("Non autorizzata: «Estranea»"));
}

// Only the server that owns the name, about the notification on screen, with an action it was
// given, is heard; and not once that notification was closed.
TEST_F(Authorization, OnlyTheServersActionOfTheNotificationOnScreenIsHeard) {
    start(QStringLiteral("body actions"));
    notices.hungUp(report({"Estranea", "Altra"}, {"Estranea", "Altra"}));
    ASSERT_EQ(waitForShown(1).size(), 1);
    const uint id = lastId();

    ASSERT_TRUE(pressUntil(id, QStringLiteral("authorize-1"), [&] { return !chosen.empty(); }));
    EXPECT_EQ(chosen, std::vector<std::string>{"Altra"});

    serverSends(QStringLiteral("ActionInvoked"), {id + 1, QStringLiteral("authorize-0")},
                QStringLiteral("us"));
    serverSends(QStringLiteral("ActionInvoked"), {id, QStringLiteral("authorize-7")},
                QStringLiteral("us"));
    // A look-alike from another client of the bus.
    QDBusMessage forged =
        QDBusMessage::createSignal(kPath, kService, QStringLiteral("ActionInvoked"));
    forged << id << QStringLiteral("authorize-0");
    bus()->connection().send(forged);
    QTest::qWait(300);
    EXPECT_EQ(chosen, std::vector<std::string>{"Altra"});

    serverSends(QStringLiteral("NotificationClosed"), {id, 2U}, QStringLiteral("uu"));
    QTest::qWait(200);
    serverSends(QStringLiteral("ActionInvoked"), {id, QStringLiteral("authorize-0")},
                QStringLiteral("us"));
    QTest::qWait(300);
    EXPECT_EQ(chosen, std::vector<std::string>{"Altra"});
}

// On its own, the program's guard takes the name into its list at once: the next connection of
// that entry is authorized, and the user is told so.
TEST_F(Notifications, AuthorizingOnItsOwnAddsTheNameAndAllowsTheNextDial) {
    startService(QStringLiteral("body actions"));
    doubles::WatchHarness harness;
    harness.ras.entries = {"Casa"};
    guard::Watch& watch = harness.load();
    DesktopNotifier notifier;
    GuardNotices notices(notifier);
    notices.offerAuthorization(
        [&](const std::string& name) { notices.authorized(name, watch.authorize(name)); });
    QObject::connect(&watch, &guard::Watch::hungUp, &notifier,
                     [&](const guard::HangUpReport& hungUp) { notices.hungUp(hungUp); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifier.showsActions(); }, 10000));

    harness.ras.entries = {"Casa", "Nuova"};
    harness.ras.connections = {{1, "Nuova"}};
    watch.tmrConn_Timer();
    ASSERT_EQ(waitForShown(1).size(), 1);
    ASSERT_EQ(harness.ras.hungUp().size(), 1U);

    ASSERT_TRUE(pressUntil(1U, QStringLiteral("authorize-0"), [] { return shown().size() >= 2; }));
    const QList<Notification> notifications = waitForShown(2);
    ASSERT_EQ(notifications.size(), 2);
    EXPECT_EQ(notifications[1].summary, QStringLiteral("Connessione autorizzata"));
    EXPECT_EQ(notifications[1].body,
              QStringLiteral("«Nuova» è nell'elenco: la sua prossima connessione è autorizzata."));

    harness.ras.connections = {{2, "Nuova"}};
    watch.tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp().size(), 1U);
    QFile file(harness.appFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("Casa\r\nNuova\r\n"));
}

TEST_F(Notifications, AnAuthorizationThatFailedSaysWhy) {
    startService();
    DesktopNotifier notifier;
    GuardNotices notices(notifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifier.serviceThere(); }, 10000));

    notices.authorized("Nuova", QStringLiteral("disco pieno"));

    const QList<Notification> notifications = waitForShown(1);
    ASSERT_EQ(notifications.size(), 1);
    EXPECT_EQ(notifications[0].summary, QStringLiteral("Autorizzazione non riuscita"));
    EXPECT_EQ(notifications[0].body,
              QStringLiteral("Impossibile autorizzare «Nuova»: disco pieno"));
}

}  // namespace
