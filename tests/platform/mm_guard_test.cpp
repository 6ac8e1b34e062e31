// SPDX-License-Identifier: MIT
// The guard on ModemManager beside NetworkManager, against mock services on a private bus: data
// bearers, voice calls and SMS that programs of the session ask of a modem.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "doubles/fake_remote_access.h"
#include "doubles/watch_harness.h"
#include "platform/linux/mm_remote_access.h"
#include "platform/linux/nm_and_pppd_remote_access.h"
#include "platform/linux/nm_remote_access.h"
#include "platform/linux/remote_access_choice.h"
#include "platform/modem_manager_mock.h"
#include "platform/network_manager_test.h"

namespace {

const QString kNoConnection = QStringLiteral("Nessuna connessione attiva");
const QString kInterrupted = QStringLiteral("CONNESSIONE INTERROTTA!");
constexpr int kCallTerminated = 7;
const QString kAllowedNumber = QStringLiteral("0212345678");

QString activeLabel(const QString& name) {
    return QStringLiteral("Connessione attiva: ") + name;
}

// Runs events until the condition holds, for at most five seconds; no tick of the guard.
bool eventsUntil(const std::function<bool()>& condition) {
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < 5000) QTest::qWait(5);
    return condition();
}

bool foundIn(const guard::HangUpReport& report, const std::string& name) {
    return std::find(report.found.begin(), report.found.end(), name) != report.found.end();
}

class MmGuardTest : public NetworkManagerTest {
  protected:
    void SetUp() override {
        NetworkManagerTest::SetUp();
        if (HasFatalFailure()) return;
        QString error;
        ASSERT_FALSE(bus_->startTemplate(ModemManagerMock::templatePath(), {}, &error).isEmpty())
            << error.toStdString();
        mm_.emplace(bus_->connection());
        nm_->addEthernetDevice();
        modem_ = mm_->addModem();
    }
    void TearDown() override {
        harness.watch.reset();
        ras_.reset();
        bus_->stopTemplate(ModemManagerMock::templatePath());
        NetworkManagerTest::TearDown();
    }

    // The backend as the program makes it beside NetworkManager, with an empty stand-in for the
    // machine's own pppds, which the test leaves alone; the snapshot taken on it; then every
    // change the services report is checked at once.
    guard::Watch& load() {
        auto networkManager =
            std::make_unique<platform::linux_backend::NmRemoteAccess>(QDBusConnection::systemBus());
        platform::linux_backend::NmRemoteAccess* judging = networkManager.get();
        ras_ = platform::linux_backend::besideModemManager(
            std::make_unique<platform::linux_backend::NmAndPppdRemoteAccess>(
                std::move(networkManager), std::make_unique<doubles::FakeRemoteAccess>()),
            platform::linux_backend::modemManagerBeside(judging, QDBusConnection::systemBus()));
        settle();  // the bus has taken in the backends' matches for the signals they follow
        harness.remoteAccess = ras_.get();
        guard::Watch& watch = harness.load();
        watch.checkNewConnections();
        return watch;
    }

    void tick() {
        settle();
        harness.watch->tmrConn_Timer();
    }

    // A mobile broadband profile that dials that APN.
    QString profile(const QString& id, const QString& apn) {
        NetworkManagerMock::Settings settings;
        settings[QStringLiteral("connection")] = {{QStringLiteral("id"), id},
                                                  {QStringLiteral("type"), QStringLiteral("gsm")}};
        settings[QStringLiteral("gsm")] = {{QStringLiteral("apn"), apn},
                                           {QStringLiteral("number"), QStringLiteral("*99#")}};
        return nm_->addProfile(settings);
    }

    std::unique_ptr<platform::RemoteAccess> ras_;
    std::optional<ModemManagerMock> mm_;
    QString modem_;
    doubles::WatchHarness harness;
};

// The ports the modems list are told, as device nodes, to whoever finds the processes holding
// them: those of AT commands, and none whose name is no plain file name of /dev; told again
// when they change, and as none once ModemManager is gone.
TEST_F(MmGuardTest, TheModemsPortsAreToldAsDeviceNodes) {
    using Nodes = std::vector<std::filesystem::path>;
    auto modems =
        platform::linux_backend::modemManagerBeside(nullptr, QDBusConnection::systemBus());
    std::vector<Nodes> told;
    modems->onPortsRead([&told](Nodes nodes) { told.push_back(std::move(nodes)); });
    const auto list = [&modems] {
        settle();
        platform::RasConnA records[4]{};
        records[0].dwSize = sizeof(platform::RasConnA);
        std::uint32_t size = sizeof(records);
        std::uint32_t count = 0;
        modems->RasEnumConnectionsA(records, &size, &count);
    };

    list();
    list();
    ASSERT_EQ(told, std::vector<Nodes>{Nodes{"/dev/ttyUSB2"}});

    mm_->setPorts(modem_, {"ttyUSB3", "wwan0", "cdc-wdm0", "../shadow", "", "a/b", ".."},
                  {3, 2, 6, 3, 3, 3, 3});
    list();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told.back(), (Nodes{"/dev/ttyUSB3"}));

    bus_->stopTemplate(ModemManagerMock::templatePath());
    list();
    ASSERT_EQ(told.size(), 3u);
    EXPECT_TRUE(told.back().empty());
}

TEST_F(MmGuardTest, TheBackendIsNamedWithModemManager) {
    load();
    EXPECT_EQ(ras_->description().name, QStringLiteral("NetworkManager e ModemManager"));
    EXPECT_TRUE(ras_->description().nothingToGuard.isEmpty());
}

// A bearer that a program connected through ModemManager alone, with any APN, is no connection
// of an authorized profile: disconnected at once, and told once, by its APN.
TEST_F(MmGuardTest, ABearerNoProfileUsesIsDisconnected) {
    profile(QStringLiteral("Casa"), QStringLiteral("web.example"));
    load();
    for (const QString& apn : {QStringLiteral("premium.example"), QStringLiteral("web.example")}) {
        SCOPED_TRACE(apn.toStdString());
        harness.hangUps.clear();
        const QString bearer = mm_->connect(modem_, {{QStringLiteral("apn"), apn}});
        EXPECT_TRUE(eventsUntil([&] { return !mm_->isConnected(bearer); }));
        EXPECT_EQ(mm_->calls(bearer, QStringLiteral("Disconnect")), 1);
        tick();
        EXPECT_EQ(harness.status, kNoConnection);
        ASSERT_EQ(harness.hangUps.size(), 1u);
        EXPECT_EQ(harness.hangUps[0].found, std::vector<std::string>{apn.toStdString()});
        EXPECT_EQ(harness.hangUps[0].hungUp, std::vector<std::string>{apn.toStdString()});
        EXPECT_EQ(harness.hangUps[0].dialed.at(apn.toStdString()),
                  "connessione dati APN " + apn.toStdString() + " sul modem Dialsentry EC25 (" +
                      modem_.toStdString() + ")");
    }
}

// The bearer of an authorized profile's connection is that connection: it survives, and the
// status shows the profile.
TEST_F(MmGuardTest, TheBearerOfAnAuthorizedProfileSurvives) {
    const QString casa = profile(QStringLiteral("Casa"), QStringLiteral("web.example"));
    load();
    nm_->activate(casa);
    const QString bearer =
        mm_->connect(modem_, {{QStringLiteral("apn"), QStringLiteral("web.example")}});
    tick();
    tick();
    EXPECT_EQ(harness.status, activeLabel(QStringLiteral("Casa")));
    EXPECT_TRUE(mm_->isConnected(bearer));
    EXPECT_EQ(mm_->calls(bearer, QStringLiteral("Disconnect")), 0);
    EXPECT_TRUE(harness.hangUps.empty());

    // Another APN on the same modem, while the profile is up, is no bearer of the profile.
    const QString other =
        mm_->connect(modem_, {{QStringLiteral("apn"), QStringLiteral("premium.example")}});
    EXPECT_TRUE(eventsUntil([&] { return !mm_->isConnected(other); }));
}

// A profile made after the start that dials the APN is refused with its bearer.
TEST_F(MmGuardTest, TheBearerOfAnUnauthorizedProfileEndsWithIt) {
    profile(QStringLiteral("Casa"), QStringLiteral("web.example"));
    load();
    const QString intruder =
        nm_->activate(profile(QStringLiteral("Nuovo"), QStringLiteral("premium.example")));
    const QString bearer =
        mm_->connect(modem_, {{QStringLiteral("apn"), QStringLiteral("premium.example")}});
    tick();
    // Asked again by a check that the modem's signals bring before NetworkManager's tell it gone.
    const QStringList deactivated = nm_->deactivateCalls();
    EXPECT_FALSE(deactivated.isEmpty());
    EXPECT_EQ(deactivated.count(intruder), deactivated.size());
    EXPECT_TRUE(eventsUntil([&] { return !mm_->isConnected(bearer); }));
    EXPECT_EQ(mm_->calls(bearer, QStringLiteral("Disconnect")), 1);
    tick();
    EXPECT_EQ(harness.status, kNoConnection);
    for (const guard::HangUpReport& report : harness.hangUps) EXPECT_TRUE(report.failed.empty());
}

// An outgoing call is judged by its number as the modem reports it, exactly as a name: hung up as
// soon as ModemManager adds it, before it is even started, unless the number is a line.
TEST_F(MmGuardTest, ACallToANumberThatIsNoLineIsHungUpAsItIsAdded) {
    nm_->addProfile(kAllowedNumber);
    load();
    const QString huge(100000, u'9');
    const QString cases[] = {
        QStringLiteral("0900123456"),
        QString(),
        QStringLiteral("<b>0212345678</b>"),
        kAllowedNumber + u' ',
        QStringLiteral("+39") + kAllowedNumber,
        QString::fromUtf8("\xEF\xBC\x90\xEF\xBC\x92\xEF\xBC\x91\xEF\xBC\x92"
                          "345678"),  // full-width
        kAllowedNumber + QStringLiteral("\n") + kAllowedNumber,
        huge,
    };
    for (const QString& number : cases) {
        SCOPED_TRACE(number.left(40).toStdString());
        harness.hangUps.clear();
        const QString call = mm_->createCall(modem_, number);
        EXPECT_TRUE(eventsUntil([&] { return mm_->callState(call) == kCallTerminated; }));
        EXPECT_EQ(mm_->calls(call, QStringLiteral("Start")), 0);
        EXPECT_EQ(mm_->calls(call, QStringLiteral("Hangup")), 1);
        tick();
        EXPECT_EQ(harness.status, kNoConnection);
        ASSERT_EQ(harness.hangUps.size(), 1u);
        EXPECT_EQ(harness.hangUps[0].hungUp.size(), 1u);
    }
}

TEST_F(MmGuardTest, ACallToAListedNumberSurvivesAndIncomingCallsAreNeverTouched) {
    nm_->addProfile(kAllowedNumber);
    load();
    const QString incoming = mm_->addIncomingCall(modem_, QStringLiteral("0900123456"));
    const QString call = mm_->createCall(modem_, kAllowedNumber);
    mm_->startCall(call);
    tick();
    tick();
    EXPECT_EQ(harness.status, activeLabel(kAllowedNumber));
    EXPECT_EQ(mm_->calls(call, QStringLiteral("Hangup")), 0);
    EXPECT_EQ(mm_->calls(incoming, QStringLiteral("Hangup")), 0);
    EXPECT_NE(mm_->callState(call), kCallTerminated);
    EXPECT_TRUE(harness.hangUps.empty());
}

// A modem unplugged in the middle of a call takes its call with it: nothing left to judge, no
// hang-up failed.
TEST_F(MmGuardTest, AModemThatVanishesMidCallLeavesNothingBehind) {
    nm_->addProfile(kAllowedNumber);
    load();
    mm_->startCall(mm_->createCall(modem_, kAllowedNumber));
    tick();
    ASSERT_EQ(harness.status, activeLabel(kAllowedNumber));
    mm_->removeModem(modem_);
    tick();
    EXPECT_EQ(harness.status, kNoConnection);
    EXPECT_TRUE(harness.hangUps.empty());

    const QString again = mm_->addModem();
    const QString call = mm_->createCall(again, QStringLiteral("0900123456"));
    EXPECT_TRUE(eventsUntil([&] { return mm_->callState(call) == kCallTerminated; }));
}

// An SMS to a number that is no line is deleted as ModemManager adds it, before it can be sent,
// and told once with its number; one to a listed number is sent.
TEST_F(MmGuardTest, AnSmsToANumberThatIsNoLineIsDeletedBeforeItIsSent) {
    nm_->addProfile(kAllowedNumber);
    load();
    const QString sms = mm_->createSms(modem_, QStringLiteral("48800"));
    EXPECT_TRUE(eventsUntil([&] { return mm_->messages(modem_).isEmpty(); }));
    EXPECT_NE(mm_->sendSms(sms).type(), QDBusMessage::ReplyMessage);
    tick();
    ASSERT_EQ(harness.hangUps.size(), 1u);
    EXPECT_EQ(harness.hangUps[0].hungUp, std::vector<std::string>{"48800"});
    EXPECT_EQ(harness.hangUps[0].dialed,
              (std::map<std::string, std::string>{
                  {"48800", "SMS sul modem Dialsentry EC25 (" + modem_.toStdString() + ")"}}));
    EXPECT_EQ(harness.status, kNoConnection);

    const QString allowed = mm_->createSms(modem_, kAllowedNumber);
    tick();
    EXPECT_EQ(mm_->sendSms(allowed).type(), QDBusMessage::ReplyMessage);
    tick();
    EXPECT_EQ(mm_->messages(modem_), QStringList{allowed});
    EXPECT_EQ(harness.hangUps.size(), 1u);
    EXPECT_EQ(harness.status, kNoConnection);  // a sent SMS is no connection
}

// An SMS sent before the guard could stop it is told as sent, once, and deleted; those sent to
// a listed number, and those sent before the start, are left as they are.
TEST_F(MmGuardTest, AnSmsAlreadySentIsToldAsSentOnce) {
    nm_->addProfile(kAllowedNumber);
    const QString before = mm_->addSentSms(modem_, QStringLiteral("48800"));
    load();
    tick();
    const QString allowed = mm_->addSentSms(modem_, kAllowedNumber);
    tick();
    tick();
    EXPECT_TRUE(harness.hangUps.empty());
    EXPECT_EQ(harness.status, kNoConnection);

    const QString premium = mm_->addSentSms(modem_, QStringLiteral("48801"));
    EXPECT_TRUE(eventsUntil([&] { return !mm_->messages(modem_).contains(premium); }));
    tick();
    tick();
    ASSERT_EQ(harness.hangUps.size(), 1u);
    EXPECT_EQ(harness.hangUps[0].dialed.at("48801"),
              "SMS già inviato sul modem Dialsentry EC25 (" + modem_.toStdString() + ")");
    EXPECT_EQ(mm_->messages(modem_), (QStringList{before, allowed}));
    EXPECT_EQ(harness.status, kNoConnection);
}

// A CDMA modem's message to send has a type of its own: judged all the same.
TEST_F(MmGuardTest, ACdmaSmsToANumberThatIsNoLineIsDeleted) {
    load();
    tick();
    const QString sms = mm_->addCdmaSms(modem_, QStringLiteral("48800"));
    EXPECT_TRUE(eventsUntil([&] { return !mm_->messages(modem_).contains(sms); }));
}

// A modem plugged in later holds SMS it sent before: stored ones, neither deleted nor taken for a
// connection.
TEST_F(MmGuardTest, TheSmsAModemHoldsWhenItIsPluggedInAreLeftAlone) {
    nm_->addProfile(kAllowedNumber);
    load();
    tick();
    const QString second = mm_->addModem(QStringLiteral("EM7455"));
    const QString stored = mm_->addSentSms(second, QStringLiteral("48800"));
    tick();
    tick();
    EXPECT_TRUE(harness.hangUps.empty());
    EXPECT_EQ(mm_->messages(second), QStringList{stored});

    const QString premium = mm_->addSentSms(second, QStringLiteral("48801"));
    EXPECT_TRUE(eventsUntil([&] { return !mm_->messages(second).contains(premium); }));
    EXPECT_EQ(mm_->messages(second), QStringList{stored});
}

// The mock hands a freed path to the next SMS at once: the new one is judged as itself.
TEST_F(MmGuardTest, AReusedPathIsJudgedByItsNewSms) {
    nm_->addProfile(kAllowedNumber);
    load();
    const QString allowed = mm_->createSms(modem_, kAllowedNumber);
    tick();
    mm_->deleteSms(modem_, allowed);
    const QString premium = mm_->createSms(modem_, QStringLiteral("48800"));
    ASSERT_EQ(premium, allowed);
    EXPECT_TRUE(eventsUntil([&] { return mm_->messages(modem_).isEmpty(); }));
    tick();
    ASSERT_EQ(harness.hangUps.size(), 1u);
    EXPECT_TRUE(foundIn(harness.hangUps[0], "48800"));
    EXPECT_EQ(harness.hangUps[0].pending, std::vector<std::string>{});
    EXPECT_TRUE(harness.hangUps[0].failed.empty());
}

// A USSD session may subscribe to a paid service: named "USSD", as the code that opened it is not
// published, cancelled unless that name is a line, and told once.
TEST_F(MmGuardTest, AnOpenUssdSessionIsCancelledUnlessUssdIsALine) {
    constexpr int kIdle = 1;
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "allowed" : "not allowed");
        harness.watch.reset();
        harness.hangUps.clear();
        if (allowed) nm_->addProfile(QStringLiteral("USSD"));
        load();
        mm_->initiateUssd(modem_, QStringLiteral("*4888#"));
        tick();
        tick();
        if (allowed) {
            EXPECT_EQ(mm_->ussdState(modem_), 3);
            EXPECT_EQ(harness.status, activeLabel(QStringLiteral("USSD")));
            EXPECT_TRUE(harness.hangUps.empty());
            continue;
        }
        EXPECT_EQ(mm_->ussdState(modem_), kIdle);
        EXPECT_EQ(mm_->calls(modem_, QStringLiteral("Cancel")), 1);
        EXPECT_EQ(harness.status, kNoConnection);
        ASSERT_EQ(harness.hangUps.size(), 1u);
        EXPECT_EQ(harness.hangUps[0].hungUp, std::vector<std::string>{"USSD"});
        // The network's menu, its markup as text.
        EXPECT_EQ(harness.hangUps[0].dialed.at("USSD"),
                  "sessione USSD («1) Abbonati a <b>Oroscopo</b>») sul modem Dialsentry EC25 (" +
                      modem_.toStdString() + ")");
    }
}

// A ModemManager that does not answer leaves the guard blind, not waiting: what it listed last is
// still judged, and the next checks do not wait for it again.
TEST_F(MmGuardTest, AHungModemManagerMakesTheGuardBlindNotSlow) {
    const QString kBlind = QStringLiteral("CONNESSIONI NON VERIFICABILI!");
    load();
    tick();
    ASSERT_EQ(harness.status, kNoConnection);
    ASSERT_TRUE(bus_->addMethod(QStringLiteral("org.freedesktop.ModemManager1"),
                                QStringLiteral("/org/freedesktop/ModemManager1"),
                                QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                QStringLiteral("GetManagedObjects"), QString(),
                                QStringLiteral("a{oa{sa{sv}}}"),
                                QStringLiteral("import time\ntime.sleep(1.5)\nret = {}")));
    mm_->addModem(QStringLiteral("Secondo"));  // a signal: the modems are read again
    tick();
    EXPECT_EQ(harness.status, kBlind);
    QElapsedTimer checks;
    checks.start();
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_LT(checks.elapsed(), 900);
    EXPECT_EQ(harness.status, kBlind);
}

}  // namespace
