#pragma once

#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <QVariantList>

#include "support/private_system_bus.h"

// Tests against python3-dbusmock's logind template on a private bus that stands in for the
// system bus, started once for the test program; every test begins with an empty call log.
class LogindMockTest : public ::testing::Test {
  protected:
    static inline const QString kLogind = QStringLiteral("org.freedesktop.login1");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/login1");
    static inline testsupport::PrivateSystemBus* bus = nullptr;

    static void SetUpTestSuite() {
        bus = new testsupport::PrivateSystemBus;
        QString error;
        if (!bus->start(&error) ||
            bus->startTemplate(QStringLiteral("logind"), {}, &error) != kLogind) {
            bus->stop();
            FAIL() << error.toStdString();
        }
    }
    static void TearDownTestSuite() {
        delete bus;
        bus = nullptr;
    }

    void SetUp() override {
        QString error;
        ASSERT_TRUE(bus->isSystemBus(&error)) << error.toStdString();
        ASSERT_TRUE(bus->clearCalls(kLogind, kPath));
    }

    // The PowerOff calls logind received, each with its arguments.
    static QList<QVariantList> powerOffs() {
        const auto calls = bus->methodCalls(kLogind, kPath, QStringLiteral("PowerOff"));
        EXPECT_TRUE(calls.has_value());
        return calls.value_or(QList<QVariantList>{{QStringLiteral("GetMethodCalls failed")}});
    }
};
