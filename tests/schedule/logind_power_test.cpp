// SPDX-License-Identifier: MIT
// The systemd-logind power backend against python3-dbusmock's logind template on a private bus
// that stands in for the system bus. Nothing here reaches the real system bus.

#include "platform/linux/logind_power.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <optional>

#include "logind_mock_test.h"
#include "schedule/generale_shutdown.h"

namespace {

using platform::linux_backend::LogindPower;

// Drives the backend through its Windows-style calls, directly and by way of Generale::ShutComp,
// and compares what the caller sees (return value and GetLastError) with the requests the mock
// logged. A test first shapes the mock's answer with modelLogind or replacePowerOff where it needs
// another than the default. A new LogindPower starts with the shutdown privilege off, so a test
// that calls ExitWindowsEx directly has to enable it first, while ShutComp does so itself. The log
// is cleared only in SetUp, so expected lists grow with each request in a test.
class Logind : public LogindMockTest {
  protected:
    // Enables the shutdown privilege the way PrivShut does, by hand.
    static void enablePrivilege(LogindPower& power, std::uint32_t attributes = 2) {
        platform::Handle token = 0;
        // 0x28 is TOKEN_ADJUST_PRIVILEGES (0x20) plus TOKEN_QUERY (0x08); a token opened with 0x8
        // alone is refused by AdjustTokenPrivileges.
        ASSERT_TRUE(power.OpenProcessToken(power.GetCurrentProcess(), 0x28, &token));
        platform::TokenPrivileges state{};
        state.PrivilegeCount = 1;
        ASSERT_TRUE(
            power.LookupPrivilegeValueA("", "SeShutdownPrivilege", &state.Privileges[0].Luid));
        // 2 is SE_PRIVILEGE_ENABLED; 0 makes the same call succeed but leaves the privilege off.
        state.Privileges[0].Attributes = attributes;
        platform::TokenPrivileges previous{};
        std::uint32_t length = 0;
        // 16 bytes hold a one-entry state: 4 for the count, 8 for the LUID and 4 for the
        // attributes.
        ASSERT_TRUE(power.AdjustTokenPrivileges(token, 0, &state, 16, &previous, &length));
        ASSERT_TRUE(power.CloseHandle(token));
    }
};

// Entries as powerOffs() formats them. Flags 0 lets root and granted users pass over inhibitors;
// flags 1 asks logind to check them even for root.
const QString kForced = QStringLiteral("PowerOffWithFlags(0)");
const QString kRespectingInhibitors = QStringLiteral("PowerOffWithFlags(1)");

// No inhibitor is held, so the default caller is allowed both kinds of request, and only the
// logged flags tell forced from unforced.
TEST_F(Logind, EachShutCompPowersOffOnceNonInteractive) {
    LogindPower power;
    Generale::ShutComp(power, true);
    EXPECT_EQ(powerOffs(), QStringList{kForced});
    EXPECT_EQ(power.GetLastError(), 0u);

    Generale::ShutComp(power, true);
    EXPECT_EQ(powerOffs(), QStringList({kForced, kForced}));

    LogindPower another;  // a fresh process state: ShutComp enables the privilege itself
    Generale::ShutComp(another, false);
    EXPECT_EQ(powerOffs(), QStringList({kForced, kForced, kRespectingInhibitors}));
}

// Three ways to lack the privilege: no token, an opened token, and an adjustment with attributes
// 0. The empty log at the end shows that the refusal comes before anything is sent to logind.
TEST_F(Logind, WithoutThePrivilegeExitWindowsExAsksNothing) {
    LogindPower power;
    // Flags 5 are EWX_SHUTDOWN (1) plus EWX_FORCE (4); 1 is the unforced shutdown.
    EXPECT_EQ(power.ExitWindowsEx(5, 0), 0);
    EXPECT_EQ(power.GetLastError(), platform::kErrorPrivilegeNotHeld);

    platform::Handle token = 0;  // an opened token alone enables nothing
    ASSERT_TRUE(power.OpenProcessToken(power.GetCurrentProcess(), 0x28, &token));
    EXPECT_EQ(power.ExitWindowsEx(5, 0), 0);
    EXPECT_EQ(power.GetLastError(), platform::kErrorPrivilegeNotHeld);

    enablePrivilege(power, 0);  // attributes 0 leave it off
    EXPECT_EQ(power.ExitWindowsEx(1, 0), 0);
    EXPECT_EQ(power.GetLastError(), platform::kErrorPrivilegeNotHeld);

    EXPECT_EQ(powerOffs(), QStringList());
}

TEST_F(Logind, ThePrivilegeOutlivesTheTokenHandleAndCanBeTurnedOffAgain) {
    LogindPower power;
    enablePrivilege(power);  // closes its handle
    EXPECT_EQ(power.ExitWindowsEx(5, 0), 1);

    platform::Handle token = 0;
    ASSERT_TRUE(power.OpenProcessToken(power.GetCurrentProcess(), 0x28, &token));
    platform::TokenPrivileges previous{};
    std::uint32_t length = 0;
    // With disableAll set, the new state may be null; the call still reports what was enabled
    // before.
    ASSERT_TRUE(power.AdjustTokenPrivileges(token, 1, nullptr, 16, &previous, &length));
    EXPECT_EQ(length, 16u);  // the previous state: the privilege, enabled
    EXPECT_EQ(previous.PrivilegeCount, 1u);
    EXPECT_EQ(previous.Privileges[0].Attributes, 2u);
    EXPECT_EQ(power.ExitWindowsEx(5, 0), 0);
    EXPECT_EQ(power.GetLastError(), platform::kErrorPrivilegeNotHeld);

    EXPECT_EQ(powerOffs(), QStringList{kForced});
}

TEST_F(Logind, TheTokenModelRefusesWhatWindowsRefuses) {
    LogindPower power;
    platform::OsVersionInfoA version{};
    // The size of OSVERSIONINFOA: five 4-byte fields and a 128-byte string, 20 + 128 = 148.
    version.dwOSVersionInfoSize = 148;
    EXPECT_EQ(power.GetVersionExA(&version), 1);
    EXPECT_EQ(version.dwPlatformId, 2u);

    platform::Luid luid{};
    EXPECT_EQ(power.LookupPrivilegeValueA("", "SeShutdownPrivilege", &luid), 1);
    platform::Luid other{};
    // A null system name and an empty one both mean the local system, so they must give the same
    // LUID.
    EXPECT_EQ(power.LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &other), 1);
    EXPECT_EQ(other.LowPart, luid.LowPart);
    EXPECT_EQ(power.LookupPrivilegeValueA("", "SeDebugPrivilege", &other), 0);
    // ERROR_NO_SUCH_PRIVILEGE: the backend knows no other privilege by this name.
    EXPECT_EQ(power.GetLastError(), 1313u);

    platform::Handle token = 0;
    EXPECT_EQ(power.OpenProcessToken(1234, 0x28, &token), 0);                     // not our process
    ASSERT_TRUE(power.OpenProcessToken(power.GetCurrentProcess(), 0x8, &token));  // query only
    platform::TokenPrivileges state{1, {{luid, 2}}};
    EXPECT_EQ(power.AdjustTokenPrivileges(token, 0, &state, 0, nullptr, nullptr), 0);
    EXPECT_EQ(power.GetLastError(), 5u);
    EXPECT_EQ(power.CloseHandle(token), 1);
    EXPECT_EQ(power.CloseHandle(token), 0);  // freed
    // The same request as before on the closed handle: the error moves from 5 (access denied) to 6
    // (invalid handle), so the handle is checked before its rights.
    EXPECT_EQ(power.AdjustTokenPrivileges(token, 0, &state, 0, nullptr, nullptr), 0);
    EXPECT_EQ(power.GetLastError(), 6u);
    EXPECT_EQ(power.ExitWindowsEx(5, 0), 0);
    EXPECT_EQ(powerOffs(), QStringList());
}

TEST_F(Logind, ARefusalFailsCleanly) {
    const QString accessDenied = QStringLiteral(
        "raise dbus.exceptions.DBusException('Access denied', "
        "name='org.freedesktop.DBus.Error.AccessDenied')");
    // Both methods refuse, so a fallback from PowerOffWithFlags to PowerOff would show up as an
    // extra log entry.
    ASSERT_NO_FATAL_FAILURE(replacePowerOff(accessDenied, accessDenied));
    LogindPower power;
    Generale::ShutComp(power, true);
    // No enablePrivilege is needed here: ShutComp has already enabled the privilege on this same
    // object.
    EXPECT_EQ(power.ExitWindowsEx(5, 0), 0);
    EXPECT_EQ(power.GetLastError(), 5u);
    EXPECT_EQ(powerOffs(), QStringList({kForced, kForced}));  // asked, refused, nothing else
}

TEST_F(Logind, AHangingLogindIsGivenUpAfterTheTimeout) {
    const QString hang = QStringLiteral("import time; time.sleep(1.5)");
    ASSERT_NO_FATAL_FAILURE(replacePowerOff(hang, hang));
    // The 300 ms timeout, the 1000 ms bound below and the mock's 1500 ms sleep must stay in this
    // order: a call that waited for the reply would overrun the bound.
    LogindPower power(300);
    enablePrivilege(power);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(power.ExitWindowsEx(5, 0), 0);
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_NE(power.GetLastError(), 0u);
    QThread::msleep(1500);  // let the mock finish before the next test asks it anything
}

// What a forced and an unforced request come to while another program holds an inhibitor.
struct InhibitorCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    LogindMockTest::Caller caller;
    const char* what;  // the inhibitor's "what" and mode; null: no inhibitor
    const char* mode;
    bool force;
    std::uint32_t lastError;  // 0: powered off
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const InhibitorCase& c, std::ostream* out) {
    *out << c.name;
}

class WhileInhibited : public Logind, public ::testing::WithParamInterface<InhibitorCase> {};

// Each case sets the caller, takes the inhibitor if there is one, then sends one request. In
// RootUnforcedIsStoppedByABlock, ExitWindowsEx(1) arrives as flags 1, the model raises
// AccessDenied, and the caller gets 0 with last error 5.
TEST_P(WhileInhibited, ForceDecidesWhetherABlockStopsThePowerOff) {
    const InhibitorCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(modelLogind(c.caller));
    // Lives to the end of the test; its destructor waits for the list to shrink, which the next
    // SetUp relies on when it expects no inhibitors.
    std::optional<Inhibitor> inhibitor;
    if (c.what != nullptr) {
        inhibitor.emplace(QString::fromLatin1(c.what), QString::fromLatin1(c.mode));
        ASSERT_TRUE(inhibitor->held());
        ASSERT_EQ(inhibitorCount(), 1);
    }
    LogindPower power;
    enablePrivilege(power);

    EXPECT_EQ(power.ExitWindowsEx(c.force ? 5 : 1, 0), c.lastError == 0 ? 1 : 0);
    EXPECT_EQ(power.GetLastError(), c.lastError);
    // The mock logs refused requests too, so this also shows that a refusal is neither retried nor
    // followed by PowerOff.
    EXPECT_EQ(powerOffs(), QStringList{c.force ? kForced : kRespectingInhibitors});
}

using Caller = LogindMockTest::Caller;
// Expected for logind's AccessDenied and for InteractiveAuthorizationRequired alike.
constexpr std::uint32_t kAccessDenied = 5;

// The model splits "what" at colons, so "handle-power-key:shutdown" counts as a shutdown block and
// needs the grant. The "delay" and "sleep" rows fail its filter and leave nothing blocking.
INSTANTIATE_TEST_SUITE_P(
    Inhibitors, WhileInhibited,
    ::testing::Values(
        InhibitorCase{"RootForcedPassesABlock", Caller::Root, "shutdown", "block", true, 0},
        InhibitorCase{"RootUnforcedIsStoppedByABlock", Caller::Root, "shutdown", "block", false,
                      kAccessDenied},
        InhibitorCase{"UserForcedWithoutTheGrantIsRefused", Caller::User, "shutdown", "block", true,
                      kAccessDenied},
        InhibitorCase{"UserForcedWithTheGrantPassesABlock", Caller::UserMayIgnoreInhibitors,
                      "handle-power-key:shutdown", "block", true, 0},
        InhibitorCase{"UserUnforcedWithoutInhibitor", Caller::User, nullptr, nullptr, false, 0},
        InhibitorCase{"ADelayStopsNothing", Caller::Root, "shutdown", "delay", false, 0},
        InhibitorCase{"ABlockOfSleepStopsNoPowerOff", Caller::User, "sleep", "block", true, 0}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Logind, AnUnforcedRequestPassesOnceTheBlockIsGone) {
    ASSERT_NO_FATAL_FAILURE(modelLogind(Caller::Root));
    LogindPower power;
    enablePrivilege(power);
    {
        // The inner scope ends the inhibitor; its destructor polls for up to 200 x 10 ms, so the
        // second request normally meets a list without the block.
        const Inhibitor inhibitor(QStringLiteral("shutdown"), QStringLiteral("block"));
        ASSERT_TRUE(inhibitor.held());
        EXPECT_EQ(power.ExitWindowsEx(1, 0), 0);
        EXPECT_EQ(power.GetLastError(), kAccessDenied);
    }
    EXPECT_EQ(power.ExitWindowsEx(1, 0), 1);
    EXPECT_EQ(power.GetLastError(), 0u);
    EXPECT_EQ(powerOffs(), QStringList({kRespectingInhibitors, kRespectingInhibitors}));
}

TEST_F(Logind, AnOlderLogindWithoutFlagsGetsPowerOff) {
    // PowerOff gets an empty body and succeeds, while PowerOffWithFlags answers as an unknown
    // method.
    ASSERT_NO_FATAL_FAILURE(replacePowerOff(
        QString(), QStringLiteral("raise dbus.exceptions.DBusException('Unknown method', "
                                  "name='org.freedesktop.DBus.Error.UnknownMethod')")));
    LogindPower power;
    Generale::ShutComp(power, true);
    EXPECT_EQ(power.GetLastError(), 0u);
    Generale::ShutComp(power, false);
    EXPECT_EQ(power.GetLastError(), 0u);
    const QString plain = QStringLiteral("PowerOff(false)");
    // Each ShutComp makes two requests, the flagged one and then the plain fallback. PowerOff
    // carries no flags, so forced and unforced end in the same call.
    EXPECT_EQ(powerOffs(), QStringList({kForced, plain, kRespectingInhibitors, plain}));
}

TEST_F(Logind, WithoutLogindOnTheBusTheRequestFailsAtOnce) {
    // The bus is shared by the whole suite, so the template must be started again before this test
    // ends.
    bus->stopTemplate(QStringLiteral("logind"));
    LogindPower power;
    QElapsedTimer clock;
    clock.start();
    Generale::ShutComp(power, true);
    EXPECT_EQ(power.ExitWindowsEx(5, 0), 0);
    EXPECT_NE(power.GetLastError(), 0u);
    EXPECT_LT(clock.elapsed(), 1000);

    QString error;  // back for whatever runs next in this process
    ASSERT_EQ(bus->startTemplate(QStringLiteral("logind"), {}, &error), kLogind)
        << error.toStdString();
}

TEST_F(Logind, WithoutAnyBusTheRequestFailsAtOnce) {
    // QtDBus keeps connections by name; a separate name keeps this dead one apart from the bus the
    // mock uses.
    LogindPower power(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                    QStringLiteral("no-bus")));
    enablePrivilege(power);
    EXPECT_EQ(power.ExitWindowsEx(5, 0), 0);
    // ERROR_SERVICE_NOT_ACTIVE, and not the missing-privilege error, because the privilege was
    // enabled without a bus.
    EXPECT_EQ(power.GetLastError(), 1062u);
    EXPECT_EQ(powerOffs(), QStringList());
}

}  // namespace
