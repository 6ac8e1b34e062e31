// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <memory>
#include <optional>
#include <ostream>

#include "platform/linux/nm_dbus_names.h"
#include "platform/network_manager_mock.h"
#include "platform/network_manager_mock_names.h"
#include "support/private_system_bus.h"

// Failed checks show strings as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// Lets the program take in every change signal the service has sent so far: a round trip on the
// program's own connection comes back after them, then the events deliver them.
inline void settle() {
    QDBusConnection::systemBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
    QCoreApplication::processEvents();
}

// A test that runs against dbusmock's networkmanager template: a private bus stands in for the
// system bus of the whole test program, and every test starts with a service of its own.
class NetworkManagerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        bus_ = std::make_unique<testsupport::PrivateSystemBus>();
        QString error;
        ASSERT_TRUE(bus_->start(&error)) << error.toStdString();
    }
    static void TearDownTestSuite() { bus_.reset(); }

    void SetUp() override {
        ASSERT_NE(bus_, nullptr);
        QString error;
        // Never the real system bus: nothing runs unless the process's system bus is ours.
        ASSERT_TRUE(bus_->isSystemBus(&error)) << error.toStdString();
        nm_.emplace(bus_->connection());
        startService();
    }
    void TearDown() override { stopService(); }

    void startService() {
        QString error;
        ASSERT_FALSE(bus_->startTemplate(kTemplate, {}, &error).isEmpty()) << error.toStdString();
    }
    void stopService() { bus_->stopTemplate(kTemplate); }

    static pid_t servicePid() {
        return static_cast<pid_t>(QDBusConnection::systemBus()
                                      .interface()
                                      ->servicePid(platform::linux_backend::nm::kService)
                                      .value());
    }

    inline static const QString kTemplate = nm_mock::kTemplate;
    inline static std::unique_ptr<testsupport::PrivateSystemBus> bus_;
    std::optional<NetworkManagerMock> nm_;
};
