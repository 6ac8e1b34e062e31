// SPDX-License-Identifier: MIT
// The window as the view of the machine's guard service. The service runs in the test's process
// on a connection of its own, its watch on doubles; the window follows it through the system
// bus, a private one with python3-dbusmock's polkitd and notification daemon.

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>
#include <QTextDocumentFragment>
#include <functional>
#include <optional>

#include "bus/service_contract.h"
#include "doubles/form_harness.h"
#include "doubles/watch_harness.h"
#include "guard_service.h"
#include "service_choice.h"
#include "service_guard.h"
#include "support/private_system_bus.h"
#include "text/service_error_text.h"

namespace {

const QString kName = QLatin1String(bus::kName);
const QString kPath = QLatin1String(bus::kPath);
const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");

testsupport::PrivateSystemBus* bus = nullptr;

class Buses : public ::testing::Environment {
  public:
    void SetUp() override {
        service::PolkitAuthority::prepareBusTypes();  // as dialsentryd does, before its bus
        bus = new testsupport::PrivateSystemBus;
        QString error;
        ASSERT_TRUE(bus->start(&error)) << error.toStdString();
        for (const QString& service :
             {QStringLiteral("polkitd"), QStringLiteral("notification_daemon")}) {
            ASSERT_FALSE(bus->startTemplate(service, {}, &error).isEmpty()) << error.toStdString();
        }
    }
    void TearDown() override {
        delete bus;
        bus = nullptr;
    }
};
[[maybe_unused]] const ::testing::Environment* const kBuses =
    ::testing::AddGlobalTestEnvironment(new Buses);

void allow(const QStringList& actions) {
    const QDBusMessage reply =
        bus->mock(QStringLiteral("org.freedesktop.PolicyKit1"),
                  QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
                  QStringLiteral("SetAllowed"), {QVariant::fromValue(actions)});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}

QStringList notified() {
    QStringList texts;
    const auto calls =
        bus->methodCalls(kNotifications, kNotificationsPath, QStringLiteral("Notify"));
    if (!calls) return texts;
    for (const QVariantList& arguments : *calls) texts << arguments.value(3).toString();
    return texts;
}

QDBusConnection serviceConnection() {
    return QDBusConnection::connectToBus(bus->address(), QStringLiteral("dialsentryd"));
}

// The service, with "Casa" in its snapshot, and the window as its view.
class ServiceView : public ::testing::Test {
  protected:
    ServiceView() : schedules(state.filePath(QStringLiteral("schedules"))) {
        allow({});
        bus->clearCalls(kNotifications, kNotificationsPath);
        guardSide.ras.entries = {"Casa"};
        guardSide.load();
        publish();
        window.guard = &link;
        window.load();
        EXPECT_TRUE(QTest::qWaitFor([this] { return form().lstConn->count() == 1; }, 10000));
    }
    ~ServiceView() override { withdraw(); }

    void publish() {
        face.emplace(*guardSide.watch, QStringLiteral("NetworkManager"), log, schedules, identities,
                     polkit, serviceConnection(), [this] { return guardSide.clock; });
        QString error;
        EXPECT_TRUE(face->publish(&error)) << error.toStdString();
    }
    void withdraw() {
        serviceConnection().unregisterService(kName);
        serviceConnection().unregisterObject(kPath);
        face.reset();
    }

    frmMain& form() { return *window.form; }
    QString caption() { return form().lblConn->text(); }

    QTemporaryDir state;
    doubles::WatchHarness guardSide;
    record::EventLog log{[](const record::LogRecord&) {}};
    service::SchedulesFile schedules;
    service::IdentitiesFile identities{state.filePath(QStringLiteral("identities"))};
    service::PolkitAuthority polkit{serviceConnection()};
    std::optional<service::GuardService> face;

    desktop::DesktopNotifier notifier;
    desktop::GuardNotices notices{notifier};
    view::ServiceGuard link{QDBusConnection::systemBus(), notices};
    doubles::FormHarness window;
};

// The window shows the service's list and state, and has no guard of its own: it never asks its
// own Remote Access layer anything, and writes no list.
TEST_F(ServiceView, ShowsTheServicesListAndStateAndGuardsNothingItself) {
    EXPECT_EQ(form().lstConn->item(0)->text(), QStringLiteral("Casa"));
    EXPECT_EQ(form().lblGuard->text(),
              QStringLiteral("Servizio di sistema: Accesso Remoto con NetworkManager"));
    EXPECT_TRUE(form().lblList->text().startsWith(QStringLiteral("Elenco del servizio: ")));
    EXPECT_TRUE(form().lblList->toolTip().contains(guardSide.appFile()))
        << form().lblList->toolTip().toStdString();
    guardSide.ras.connections = {{1, "Casa"}};
    guardSide.watch->tmrConn_Timer();
    EXPECT_TRUE(QTest::qWaitFor([this] { return caption() == "Connessione attiva: Casa"; }, 10000))
        << caption().toStdString();

    guardSide.ras.blindSpotAnswer = platform::kRasProcessesHidden;
    guardSide.watch->tmrConn_Timer();
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return caption() == "CONNESSIONI NON VERIFICABILI!"; }, 10000));
    EXPECT_TRUE(form().lblConn->toolTip().contains(QLatin1String("hidepid")));

    form().tmrConn_Timer();
    EXPECT_TRUE(window.ras.calls.empty());
    EXPECT_FALSE(QFile::exists(window.appFile()));
    EXPECT_FALSE(QFile::exists(window.dataFile()));
}

// The service hangs the rogue up; the window tells the desktop once, and hangs up nothing.
TEST_F(ServiceView, ARogueIsHungUpByTheServiceAndToldOnce) {
    guardSide.ras.connections = {{1, "Casa"}, {2, "Intruso"}};
    guardSide.watch->tmrConn_Timer();
    EXPECT_TRUE(QTest::qWaitFor([] { return notified().size() == 1; }, 10000));
    EXPECT_EQ(notified(), QStringList{"CONNESSIONE INTERROTTA!"});
    EXPECT_EQ(guardSide.ras.hungUp(), (std::vector<platform::RasHandle>{1, 2}));
    EXPECT_TRUE(window.ras.calls.empty());
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return form().lblConn->toolTip().contains(QLatin1String("Intruso")); }, 10000));
}

// What each authorized entry dials reaches the window's hover texts as the service takes its
// list; a rewritten entry is told once on the desktop, as the service tells it once.
TEST_F(ServiceView, EachEntryShowsWhatItDialsAndAChangeIsToldOnce) {
    EXPECT_TRUE(form().lstConn->item(0)->toolTip().isEmpty());
    guardSide.ras.entries = {"Casa", "<b>Lavoro</b>"};
    guardSide.ras.entryIdentityAnswers = {"id-casa", "id-lavoro"};
    guardSide.ras.entryDialTexts = {"*99#", "APN <i>web</i>"};
    guardSide.watch->EnumTelf();
    guardSide.watch->checkNewConnections();
    EXPECT_TRUE(QTest::qWaitFor(
        [this] {
            return form().lstConn->count() == 2 && !form().lstConn->item(0)->toolTip().isEmpty();
        },
        10000));
    EXPECT_EQ(QTextDocumentFragment::fromHtml(form().lstConn->item(0)->toolTip()).toPlainText(),
              QStringLiteral("Compone: *99#"));
    EXPECT_EQ(form().lstConn->item(1)->text(), QStringLiteral("<b>Lavoro</b>"));
    EXPECT_EQ(QTextDocumentFragment::fromHtml(form().lstConn->item(1)->toolTip()).toPlainText(),
              QStringLiteral("Compone: APN <i>web</i>"));

    guardSide.ras.changeEntry("Casa", "id-casa-2", "0900666666");
    guardSide.ras.entriesChanged();
    guardSide.watch->tmrConn_Timer();
    EXPECT_TRUE(QTest::qWaitFor([] { return notified().size() == 1; }, 10000));
    QTest::qWait(300);
    EXPECT_EQ(notified(), QStringList{"Connessione autorizzata modificata: «Casa»"});
    const auto calls =
        bus->methodCalls(kNotifications, kNotificationsPath, QStringLiteral("Notify"));
    ASSERT_TRUE(calls && !calls->isEmpty());
    EXPECT_EQ(calls->first().value(4).toString(),
              QStringLiteral("Ora compone 0900666666 invece di *99#: sarà rifiutata finché "
                             "l'amministratore non riprende l'istantanea."));
}

TEST_F(ServiceView, ASchedulesChangeReachesTheServiceWithPolkitsGrant) {
    allow({QStringLiteral("it.quorvel.dialsentry.manage")});
    QTest::mouseClick(form().chkTime, Qt::LeftButton);
    form().txtTime->selectAll();
    QTest::keyClicks(form().txtTime, QStringLiteral("22.30"));
    EXPECT_TRUE(QTest::qWaitFor(
        [this] {
            return guardSide.watch->disconnectSchedule() ==
                   guard::Watch::Schedule{true, QStringLiteral("22:30")};
        },
        10000));
    EXPECT_TRUE(window.notices.isEmpty());
}

// Without the grant the fields go back to the service's schedules, and the user is told why.
TEST_F(ServiceView, ARefusedChangeIsPutBackAndExplained) {
    QTest::mouseClick(form().chkShut, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window.notices.isEmpty(); }, 10000));
    EXPECT_EQ(window.notices.first(), "Orari non cambiati: operazione non autorizzata");
    EXPECT_FALSE(form().chkShut->isChecked());
    EXPECT_FALSE(form().txtShut->isEnabled());
    EXPECT_FALSE(guardSide.watch->shutdownSchedule().checked);
}

// For one test: the notification daemon shows actions and numbers every notification 4242, so
// that the test knows which one to act on; as it was afterwards.
class ServerWithActions {
  public:
    ServerWithActions() {
        EXPECT_TRUE(bus->addMethod(kNotifications, kNotificationsPath, kNotifications,
                                   QStringLiteral("GetCapabilities"), {}, QStringLiteral("as"),
                                   QStringLiteral("ret = ['body', 'actions']")));
        EXPECT_TRUE(bus->addMethod(kNotifications, kNotificationsPath, kNotifications,
                                   QStringLiteral("Notify"), QStringLiteral("susssasa{sv}i"),
                                   QStringLiteral("u"), QStringLiteral("ret = 4242")));
    }
    ~ServerWithActions() {
        bus->addMethod(kNotifications, kNotificationsPath, kNotifications,
                       QStringLiteral("GetCapabilities"), {}, QStringLiteral("as"),
                       QStringLiteral("ret = ['body', 'body-markup', 'icon-static', "
                                      "'image/svg+xml', 'private-synchronous', 'append', "
                                      "'private-icon-only', 'truncation']"));
        bus->addMethod(kNotifications, kNotificationsPath, kNotifications, QStringLiteral("Notify"),
                       QStringLiteral("susssasa{sv}i"), QStringLiteral("u"),
                       QStringLiteral("if args[1]:\n    ret = args[1]\nelse:\n"
                                      "    ret = self.next_id\n    self.next_id += 1\n"));
    }
    static constexpr uint kId = 4242;

    // The user presses the button `key` of notification kId until `done`, as the button may be
    // pressed before the program has heard the number the server gave the notification.
    static bool pressUntil(const QString& key, const std::function<bool()>& done) {
        for (int attempt = 0; attempt < 20; ++attempt) {
            bus->mock(kNotifications, kNotificationsPath, QStringLiteral("EmitSignal"),
                      {kNotifications, QStringLiteral("ActionInvoked"), QStringLiteral("us"),
                       QVariant::fromValue(QVariantList{kId, key})});
            if (QTest::qWaitFor(done, 500)) return true;
        }
        return false;
    }
};

// (summary, body, actions) of each notification shown, oldest first.
QList<QStringList> notifications() {
    QList<QStringList> shown;
    const auto calls =
        bus->methodCalls(kNotifications, kNotificationsPath, QStringLiteral("Notify"));
    if (!calls) return shown;
    for (const QVariantList& arguments : *calls) {
        shown << (QStringList{arguments.value(3).toString(), arguments.value(4).toString()} +
                  arguments.value(5).toStringList());
    }
    return shown;
}

bool shownWith(const QStringList& wanted) {
    return notifications().contains(wanted);
}

// As the service's view, "Autorizza" asks the service, which asks polkit: refused, the user is
// told why in the program's words; granted, the service's list takes the name, and the next dial
// of the entry is authorized.
TEST_F(ServiceView, AuthorizingFromTheNoticeAsksTheServiceWithPolkitsWord) {
    const ServerWithActions server;
    desktop::DesktopNotifier actingNotifier;
    desktop::GuardNotices actingNotices(actingNotifier);
    view::ServiceGuard view(QDBusConnection::systemBus(), actingNotices);
    actingNotices.offerAuthorization([&](const std::string& name) {
        bus::GuardClient::whenAnswered(view.client().authorize(QString::fromStdString(name)), &view,
                                       [&, name](const bus::GuardClient::Answer& answer) {
                                           actingNotices.authorized(
                                               name, answer.failure(view::authorizationErrorText));
                                       });
    });
    view.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return actingNotifier.showsActions(); }, 10000));

    guardSide.ras.entries = {"Casa", "Nuova"};
    guardSide.ras.connections = {{5, "Nuova"}};
    guardSide.watch->tmrConn_Timer();
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            return shownWith({"CONNESSIONE INTERROTTA!", "Non autorizzata: «Nuova»", "authorize-0",
                              "Autorizza «Nuova»"});
        },
        10000))
        << notifications().size();
    const QByteArray before = [&] {
        QFile file(guardSide.appFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    EXPECT_TRUE(ServerWithActions::pressUntil(QStringLiteral("authorize-0"), [] {
        return shownWith({"Autorizzazione non riuscita",
                          "Impossibile autorizzare «Nuova»: il servizio non lo consente senza "
                          "l'autenticazione richiesta"});
    }));
    QFile file(guardSide.appFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    file.close();

    allow({QStringLiteral("it.quorvel.dialsentry.manage")});
    EXPECT_TRUE(ServerWithActions::pressUntil(QStringLiteral("authorize-0"), [] {
        return shownWith({"Connessione autorizzata",
                          "«Nuova» è nell'elenco: la sua prossima connessione è autorizzata."});
    }));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("Casa\r\nNuova\r\n"));

    guardSide.ras.connections = {{6, "Nuova"}};
    guardSide.watch->tmrConn_Timer();
    EXPECT_EQ(guardSide.ras.hungUp(), std::vector<platform::RasHandle>{5});
}

// The service going away is shown at once and told once; when it returns the window follows it.
TEST_F(ServiceView, ALostServiceIsShownAndFollowedAgainWhenBack) {
    withdraw();
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return caption() == "SERVIZIO DIALSENTRY NON ATTIVO!"; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([] { return notified().size() == 1; }, 10000));
    EXPECT_EQ(notified(), QStringList{"SERVIZIO DIALSENTRY NON ATTIVO!"});

    guardSide.ras.connections = {{1, "Casa"}};
    guardSide.watch->tmrConn_Timer();
    publish();
    EXPECT_TRUE(QTest::qWaitFor([this] { return caption() == "Connessione attiva: Casa"; }, 10000))
        << caption().toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            const auto calls = bus->methodCalls(kNotifications, kNotificationsPath,
                                                QStringLiteral("CloseNotification"));
            return calls && calls->size() == 1;
        },
        10000));
}

// The choice at start: a service that owns its name is followed; none is not waited for unless
// systemd says it is being started.
TEST(ServiceChoice, FollowsTheServiceWhenItRunsOrIsBeingStarted) {
    using namespace std::chrono_literals;
    EXPECT_FALSE(view::ServiceChoice(QDBusConnection::systemBus(), 200ms).serviceRuns());

    QString error;
    ASSERT_FALSE(bus->startTemplate(QStringLiteral(SYSTEMD_UNIT_TEMPLATE),
                                    {QStringLiteral("--parameters"),
                                     QStringLiteral(R"({"state": "activating"})")},
                                    &error)
                     .isEmpty())
        << error.toStdString();
    QTimer::singleShot(300ms, [] { serviceConnection().registerService(kName); });
    EXPECT_TRUE(view::ServiceChoice(QDBusConnection::systemBus(), 5000ms).serviceRuns());
    EXPECT_TRUE(view::ServiceChoice(QDBusConnection::systemBus(), 200ms).serviceRuns());
    serviceConnection().unregisterService(kName);
    bus->stopTemplate(QStringLiteral(SYSTEMD_UNIT_TEMPLATE));
}

}  // namespace

// The minute before the power-off reaches the desktop once, from Told, though the service also
// tells it as PowerOff; a kind of a later service is passed over.
TEST_F(ServiceView, AToldFactIsNoticedOnceAndAnUnknownKindPassedOver) {
    Q_EMIT face->Told(QStringLiteral("later-kind"), {{QStringLiteral("time"), "<b>x</b>"}});
    guardSide.watch->setShutdownSchedule({true, QStringLiteral("10:31")});
    guardSide.clock.setTime(QTime(10, 30, 15));
    guardSide.watch->tmrConn_Timer();
    EXPECT_TRUE(QTest::qWaitFor([] { return !notified().isEmpty(); }, 10000));
    QTest::qWait(200);  // room for a second notice, which must not come
    EXPECT_EQ(notified(), QStringList{"Spegnimento computer alle 10:31"});
}
