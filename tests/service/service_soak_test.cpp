// SPDX-License-Identifier: MIT
// A long run of the service's check loop: the watch on doubles, the service's face on a private
// bus, its episodes and its record, 100,000 checks while connections come and go, are hung up,
// refuse to be, and the guard goes blind and sees again. Nothing crashes, every event is
// recorded once per episode, and the memory held does not grow once the run has settled.
//
// DIALSENTRY_SOAK_CHECKS=N runs N checks instead (more than 10,000), for longer runs.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bus/service_contract.h"
#include "doubles/watch_harness.h"
#include "guard_service.h"
#include "support/memory_in_use.h"
#include "support/private_system_bus.h"

namespace {

using Handle = platform::RasHandle;

constexpr int kChecks = 100'000;
constexpr int kSettled = 10'000;
constexpr int kCycle = 16;  // checks
// Generous, and still tight enough: a leak of one small block per check, over the 90,000 checks
// after the run has settled, is more than 2 MiB; what fills once, and the pages the allocator
// keeps, stay well below it (about 200 KiB here).
constexpr std::size_t kGrowthBound = 2 * 1024 * 1024;

int checks() {
    bool given = false;
    const int wanted = qEnvironmentVariableIntValue("DIALSENTRY_SOAK_CHECKS", &given);
    return given && wanted > kSettled ? wanted : kChecks;
}

testsupport::PrivateSystemBus* bus = nullptr;

class OwnBus : public ::testing::Environment {
  public:
    void SetUp() override {
        service::PolkitAuthority::prepareBusTypes();  // as dialsentryd does, before its bus
        bus = new testsupport::PrivateSystemBus;
        QString error;
        ASSERT_TRUE(bus->start(&error)) << error.toStdString();
    }
    void TearDown() override {
        delete bus;
        bus = nullptr;
    }
};
[[maybe_unused]] const ::testing::Environment* const kOwnBus =
    ::testing::AddGlobalTestEnvironment(new OwnBus);

// One check of a cycle: the connections then, whether their hang-up is refused or the list
// cannot be had, and the status line it must end on. Every cycle has fresh handles and names.
struct Check {
    std::vector<platform::ActiveConnection> connections;
    bool refused = false;
    bool blind = false;
    std::string label;
};

Check checkOf(int check) {
    const auto cycle = static_cast<Handle>(check / kCycle);
    const Handle base = cycle * 4;
    const std::string rogue = "rogue " + std::to_string(cycle);
    const std::string none = "Nessuna connessione attiva";
    const std::string active = "Connessione attiva: Casa";
    const std::string interrupted = "CONNESSIONE INTERROTTA!";
    const std::string notInterrupted = "CONNESSIONE NON INTERROTTA!";
    switch (check % kCycle) {
        case 1:
        case 13:
            return {{{base + 1, "Casa"}}, false, false, active};
        case 2:  // a rogue beside it: both hung up
            return {{{base + 1, "Casa"}, {base + 2, rogue}}, false, false, interrupted};
        case 4:  // a rogue whose hang-up is refused, check after check
        case 5:
        case 6:
            return {{{base + 3, rogue + " bis"}}, true, false, notInterrupted};
        case 9:  // the list cannot be had
        case 10:
        case 11:
            return {{}, false, true, "CONNESSIONI NON VERIFICABILI!"};
        default:
            return {{}, false, false, none};
    }
}

// What one cycle records, event by event: one hang-up, one episode of refused hang-ups (its
// start and its end) and one blind spell (its start and its end).
const QHash<QString, int> kRecordedPerCycle = {
    {QStringLiteral("hang-up"), 1},
    {QStringLiteral("hang-up-failed"), 1},
    {QStringLiteral("hang-up-failure-over"), 1},
    {QStringLiteral("blind"), 1},
    {QStringLiteral("blind-over"), 1},
};

QString eventOf(const record::LogRecord& record) {
    for (const auto& [name, value] : record.fields) {
        if (name == "DIALSENTRY_EVENT") return value;
    }
    return {};
}

class ServiceSoak : public ::testing::Test {
  protected:
    ServiceSoak()
        : connection(QDBusConnection::connectToBus(bus->address(), QStringLiteral("soak"))),
          schedules(state.filePath(QStringLiteral("schedules"))),
          polkit(connection) {
        harness.ras.entries = {"Casa"};
        harness.onDoEvents = [] { QCoreApplication::processEvents(); };
        harness.load();
        face.emplace(*harness.watch, QStringLiteral("pppd"), log, schedules, identities, polkit,
                     connection, [this] { return harness.clock; });
        QString error;
        EXPECT_TRUE(face->publish(&error)) << error.toStdString();
        QObject::connect(&*face, &service::GuardService::HungUp, [this] { ++hungUpSignals; });
        QObject::connect(&*face, &service::GuardService::TroubleEnded,
                         [this] { ++troubleEndedSignals; });
    }
    ~ServiceSoak() override {
        connection.unregisterService(QLatin1String(bus::kName));
        connection.unregisterObject(QLatin1String(bus::kPath));
        QDBusConnection::disconnectFromBus(QStringLiteral("soak"));
    }

    // Waits until the bus daemon has read every message sent so far: a service that checks once
    // a second never outruns it, as a loop of checks does, whose backlog would be counted as
    // memory held.
    void flushBus() {
        connection.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    }

    ::testing::AssertionResult run(int check) {
        const Check wanted = checkOf(check);
        harness.ras.calls.clear();
        harness.hangUps.clear();  // the test's own copy of the reports, not the service's
        harness.ras.connections = wanted.connections;
        harness.ras.hangUpFailure = wanted.refused
                                        ? std::optional<std::uint32_t>(platform::kRasAccessDenied)
                                        : std::nullopt;
        harness.ras.enumConnectionsFailure =
            wanted.blind ? std::optional<std::uint32_t>(platform::kRasServiceUnavailable)
                         : std::nullopt;
        harness.clock = harness.clock.addSecs(1);
        harness.watch->tmrConn_Timer();
        if (harness.status.toStdString() != wanted.label) {
            return ::testing::AssertionFailure()
                   << "check " << check << " shows \"" << harness.status.toStdString() << "\"";
        }
        return ::testing::AssertionSuccess();
    }

    QTemporaryDir state;
    QDBusConnection connection;
    doubles::WatchHarness harness;
    QHash<QString, int> recorded;
    record::EventLog log{[this](const record::LogRecord& record) { ++recorded[eventOf(record)]; }};
    service::SchedulesFile schedules;
    service::IdentitiesFile identities{state.filePath(QStringLiteral("identities"))};
    service::PolkitAuthority polkit;
    std::optional<service::GuardService> face;
    int hungUpSignals = 0;
    int troubleEndedSignals = 0;
};

TEST_F(ServiceSoak, AHundredThousandChecksRecordEachEpisodeOnceAndHoldNoMoreMemory) {
    const int total = checks() / kCycle * kCycle;
    std::size_t settled = 0;
    for (int check = 0; check < total; ++check) {
        if (check == kSettled) settled = testsupport::memoryHeld();
        if (check % 1000 == 0) flushBus();
        ASSERT_TRUE(run(check));
    }
    flushBus();
    QCoreApplication::processEvents();
    const std::size_t end = testsupport::memoryHeld();
    const int cycles = total / kCycle;
    std::printf("%d checks: memory held after %d: %zu KiB, at the end: %zu KiB\n", total, kSettled,
                settled / 1024, end / 1024);

    EXPECT_LE(end, settled + kGrowthBound) << "held after " << kSettled << " checks: " << settled
                                           << " bytes, after " << total << ": " << end;
    QHash<QString, int> expected;
    for (auto it = kRecordedPerCycle.cbegin(); it != kRecordedPerCycle.cend(); ++it)
        expected[it.key()] = it.value() * cycles;
    EXPECT_EQ(recorded, expected);
    EXPECT_EQ(hungUpSignals, 2 * cycles);        // the hang-up, the refusal's start
    EXPECT_EQ(troubleEndedSignals, 2 * cycles);  // the refusal's end, the blind spell's
    EXPECT_TRUE(harness.messages.isEmpty());

    // Still guarding, and still telling the bus.
    ASSERT_TRUE(run(1));
    ASSERT_TRUE(run(2));
    EXPECT_EQ(recorded.value(QStringLiteral("hang-up")), cycles + 1);
    EXPECT_EQ(face->LastHangUp().value(QStringLiteral("unauthorized")).toStringList(),
              QStringList{QStringLiteral("rogue 0")});
}

}  // namespace
