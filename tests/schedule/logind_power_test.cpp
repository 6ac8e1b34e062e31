// The systemd-logind power backend against python3-dbusmock's logind template on a private bus
// that stands in for the system bus. Nothing here reaches the real system bus.

#include "platform/linux/logind_power.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include "logind_mock_test.h"
#include "schedule/generale_shutdown.h"

namespace {

using platform::linux_backend::LogindPower;

const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

class Logind : public LogindMockTest {
  protected:
    // Enables the shutdown privilege the way PrivShut does, by hand.
    static void enablePrivilege(LogindPower& power, std::uint32_t attributes = 2) {
        platform::Handle token = 0;
        ASSERT_TRUE(power.OpenProcessToken(power.GetCurrentProcess(), 0x28, &token));
        platform::TokenPrivileges state{};
        state.PrivilegeCount = 1;
        ASSERT_TRUE(
            power.LookupPrivilegeValueA("", "SeShutdownPrivilege", &state.Privileges[0].Luid));
        state.Privileges[0].Attributes = attributes;
        platform::TokenPrivileges previous{};
        std::uint32_t length = 0;
        ASSERT_TRUE(power.AdjustTokenPrivileges(token, 0, &state, 16, &previous, &length));
        ASSERT_TRUE(power.CloseHandle(token));
    }
};

const QList<QVariantList> kOnePowerOff = {{QVariant(false)}};

TEST_F(Logind, EachShutCompPowersOffOnceNonInteractive) {
    LogindPower power;
    Generale::ShutComp(power, true);
    EXPECT_EQ(powerOffs(), kOnePowerOff);
    EXPECT_EQ(power.GetLastError(), 0u);

    Generale::ShutComp(power, true);
    EXPECT_EQ(powerOffs(), QList<QVariantList>(2, {QVariant(false)}));

    LogindPower another;  // a fresh process state: ShutComp enables the privilege itself
    Generale::ShutComp(another, false);
    EXPECT_EQ(powerOffs().size(), 3);
}

TEST_F(Logind, WithoutThePrivilegeExitWindowsExAsksNothing) {
    LogindPower power;
    EXPECT_EQ(power.ExitWindowsEx(5, 0), 0);
    EXPECT_EQ(power.GetLastError(), platform::kErrorPrivilegeNotHeld);

    platform::Handle token = 0;  // an opened token alone enables nothing
    ASSERT_TRUE(power.OpenProcessToken(power.GetCurrentProcess(), 0x28, &token));
    EXPECT_EQ(power.ExitWindowsEx(5, 0), 0);
    EXPECT_EQ(power.GetLastError(), platform::kErrorPrivilegeNotHeld);

    enablePrivilege(power, 0);  // attributes 0 leave it off
    EXPECT_EQ(power.ExitWindowsEx(1, 0), 0);
    EXPECT_EQ(power.GetLastError(), platform::kErrorPrivilegeNotHeld);

    EXPECT_EQ(powerOffs(), QList<QVariantList>());
}

TEST_F(Logind, ThePrivilegeOutlivesTheTokenHandleAndCanBeTurnedOffAgain) {
    LogindPower power;
    enablePrivilege(power);  // closes its handle
    EXPECT_EQ(power.ExitWindowsEx(5, 0), 1);

    platform::Handle token = 0;
    ASSERT_TRUE(power.OpenProcessToken(power.GetCurrentProcess(), 0x28, &token));
    platform::TokenPrivileges previous{};
    std::uint32_t length = 0;
    ASSERT_TRUE(power.AdjustTokenPrivileges(token, 1, nullptr, 16, &previous, &length));
    EXPECT_EQ(length, 16u);  // the previous state: the privilege, enabled
    EXPECT_EQ(previous.PrivilegeCount, 1u);
    EXPECT_EQ(previous.Privileges[0].Attributes, 2u);
    EXPECT_EQ(power.ExitWindowsEx(5, 0), 0);
    EXPECT_EQ(power.GetLastError(), platform::kErrorPrivilegeNotHeld);

    EXPECT_EQ(powerOffs(), kOnePowerOff);
}

TEST_F(Logind, TheTokenModelRefusesWhatWindowsRefuses) {
    LogindPower power;
    platform::OsVersionInfoA version{};
    version.dwOSVersionInfoSize = 148;
    EXPECT_EQ(power.GetVersionExA(&version), 1);
    EXPECT_EQ(version.dwPlatformId, 2u);

    platform::Luid luid{};
    EXPECT_EQ(power.LookupPrivilegeValueA("", "SeShutdownPrivilege", &luid), 1);
    platform::Luid other{};
    EXPECT_EQ(power.LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &other), 1);
    EXPECT_EQ(other.LowPart, luid.LowPart);
    EXPECT_EQ(power.LookupPrivilegeValueA("", "SeDebugPrivilege", &other), 0);
    EXPECT_EQ(power.GetLastError(), 1313u);

    platform::Handle token = 0;
    EXPECT_EQ(power.OpenProcessToken(1234, 0x28, &token), 0);                     // not our process
    ASSERT_TRUE(power.OpenProcessToken(power.GetCurrentProcess(), 0x8, &token));  // query only
    platform::TokenPrivileges state{1, {{luid, 2}}};
    EXPECT_EQ(power.AdjustTokenPrivileges(token, 0, &state, 0, nullptr, nullptr), 0);
    EXPECT_EQ(power.GetLastError(), 5u);
    EXPECT_EQ(power.CloseHandle(token), 1);
    EXPECT_EQ(power.CloseHandle(token), 0);  // freed
    EXPECT_EQ(power.AdjustTokenPrivileges(token, 0, &state, 0, nullptr, nullptr), 0);
    EXPECT_EQ(power.GetLastError(), 6u);
    EXPECT_EQ(power.ExitWindowsEx(5, 0), 0);
    EXPECT_EQ(powerOffs(), QList<QVariantList>());
}

TEST_F(Logind, ARefusalFailsCleanly) {
    ASSERT_TRUE(bus->addMethod(
        kLogind, kPath, kManager, QStringLiteral("PowerOff"), QStringLiteral("b"), QString(),
        QStringLiteral("raise dbus.exceptions.DBusException('Access denied', "
                       "name='org.freedesktop.DBus.Error.AccessDenied')")));
    LogindPower power;
    Generale::ShutComp(power, true);
    EXPECT_EQ(power.ExitWindowsEx(5, 0), 0);
    EXPECT_EQ(power.GetLastError(), 5u);
    EXPECT_EQ(powerOffs().size(), 2);  // asked, refused
    ASSERT_TRUE(bus->addMethod(kLogind, kPath, kManager, QStringLiteral("PowerOff"),
                               QStringLiteral("b"), QString(), QString()));
}

TEST_F(Logind, AHangingLogindIsGivenUpAfterTheTimeout) {
    ASSERT_TRUE(bus->addMethod(kLogind, kPath, kManager, QStringLiteral("PowerOff"),
                               QStringLiteral("b"), QString(),
                               QStringLiteral("import time; time.sleep(1.5)")));
    LogindPower power(300);
    enablePrivilege(power);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(power.ExitWindowsEx(5, 0), 0);
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_NE(power.GetLastError(), 0u);
    QThread::msleep(1500);  // let the mock finish before the method goes back to normal
    ASSERT_TRUE(bus->addMethod(kLogind, kPath, kManager, QStringLiteral("PowerOff"),
                               QStringLiteral("b"), QString(), QString()));
}

TEST_F(Logind, WithoutLogindOnTheBusTheRequestFailsAtOnce) {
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
    LogindPower power(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                    QStringLiteral("no-bus")));
    enablePrivilege(power);
    EXPECT_EQ(power.ExitWindowsEx(5, 0), 0);
    EXPECT_EQ(power.GetLastError(), 1062u);
    EXPECT_EQ(powerOffs(), QList<QVariantList>());
}

}  // namespace
