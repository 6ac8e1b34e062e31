// SPDX-License-Identifier: MIT
// What the guard does reaches the record of events and the desktop: the guard on doubles, the
// record captured, and the notifications on python3-dbusmock's notification_daemon on a private
// session bus.

#include "app/guard_reports.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>
#include <optional>

#include "doubles/watch_harness.h"
#include "support/private_session_bus.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// The notification service on a private session bus, for the whole program.
class NotificationService : public testsupport::PrivateSessionBus {
  public:
    void SetUp() override {
        PrivateSessionBus::SetUp();
        if (::testing::Test::HasFatalFailure()) return;
        QString error;
        ASSERT_FALSE(testsupport::privateSessionBus
                         ->startTemplate(QStringLiteral("notification_daemon"), {}, &error)
                         .isEmpty())
            << error.toStdString();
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

// The summary and body of each notification the mock has shown.
QStringList shown() {
    QStringList notifications;
    const auto calls = bus()->methodCalls(kService, kPath, QStringLiteral("Notify"));
    if (!calls) return notifications;
    for (const QVariantList& arguments : *calls) {
        notifications << arguments.value(3).toString() + QStringLiteral(" | ") +
                             arguments.value(4).toString();
    }
    return notifications;
}

QStringList waitForShown(qsizetype count) {
    static_cast<void>(QTest::qWaitFor([count] { return shown().size() >= count; }, 10000));
    return shown();
}

class GuardReportsTest : public ::testing::Test {
  protected:
    GuardReportsTest() {
        bus()->clearCalls(kService, kPath);
        harness.ras.entries = {"Casa"};
        reports.emplace(harness.create(), log, notifier, QStringLiteral("pppd"));
        EXPECT_TRUE(QTest::qWaitFor([this] { return notifier.serviceThere(); }, 10000));
    }

    std::vector<record::LogRecord> records;
    record::EventLog log{[this](const record::LogRecord& record) { records.push_back(record); }};
    desktop::DesktopNotifier notifier;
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

TEST_F(GuardReportsTest, AHangUpIsRecordedAndShownNamingTheConnections) {
    harness.watch->EnumTelf();
    records.clear();
    harness.ras.connections = {{1, "Casa"}, {2, "Estranea"}};
    harness.watch->tmrConn_Timer();

    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_EVENT"), QStringList{"hang-up"});
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_CONNECTION"), (QStringList{"Casa", "Estranea"}));
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_HUNG_UP"), (QStringList{"Casa", "Estranea"}));
    EXPECT_EQ(waitForShown(1), QStringList{QStringLiteral(
                                   "CONNESSIONE INTERROTTA! | Connessioni interrotte: «Casa», "
                                   "«Estranea»")});
}

TEST_F(GuardReportsTest, AFailedHangUpIsRecordedAndShownWithItsReason) {
    harness.watch->EnumTelf();
    records.clear();
    harness.ras.connections = {{2, "Estranea"}};
    harness.ras.hangUpFailure = platform::kRasAccessDenied;
    harness.watch->tmrConn_Timer();

    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_EVENT"), QStringList{"hang-up-failed"});
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_NOT_HUNG_UP"), QStringList{"Estranea"});
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_REASON"), QStringList{"accesso negato"});
    EXPECT_EQ(waitForShown(1),
              QStringList{QStringLiteral(
                  "CONNESSIONE NON INTERROTTA! | Impossibile interrompere «Estranea»: accesso "
                  "negato")});
}

TEST_F(GuardReportsTest, TheScheduledHangUpIsRecordedAsSuch) {
    harness.watch->EnumTelf();
    records.clear();
    harness.ras.connections = {{1, "Casa"}};
    harness.watch->setDisconnectSchedule({true, QStringLiteral("10:30")});
    harness.watch->tmrConn_Timer();

    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_EVENT"), QStringList{"scheduled-hang-up"});
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_HUNG_UP"), QStringList{"Casa"});
}

// A minute before, the desktop is told; at the minute, the request and its refusal are recorded.
TEST_F(GuardReportsTest, ThePowerOffIsAnnouncedAndItsRefusalRecorded) {
    harness.watch->setShutdownSchedule({true, QStringLiteral("10:31")});
    harness.watch->tmrConn_Timer();
    EXPECT_EQ(waitForShown(1).value(0).section(QStringLiteral(" | "), 0, 0),
              QStringLiteral("Spegnimento computer alle 10:31"));
    EXPECT_TRUE(records.empty());

    harness.power.exitResult = 0;
    harness.power.lastError = platform::kErrorAccessDenied;
    harness.clock.setTime(QTime(10, 31, 5));
    harness.watch->tmrConn_Timer();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_EVENT"), QStringList{"power-off"});
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_TIME"), QStringList{"10:31"});
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_RESULT"), QStringList{"refused"});
    EXPECT_EQ(valuesOf(records[0], "DIALSENTRY_REASON"), QStringList{"rifiutato dal sistema"});
}

}  // namespace
