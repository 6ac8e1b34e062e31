// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include "support/private_system_bus.h"

namespace testsupport {

// One private bus as the session bus of the whole test program, started before its first test:
// the process's session-bus connection, once made, keeps its bus. A test program registers it
// with ::testing::AddGlobalTestEnvironment and reaches it through privateSessionBus.
inline PrivateSystemBus* privateSessionBus = nullptr;

class PrivateSessionBus : public ::testing::Environment {
  public:
    void SetUp() override {
        privateSessionBus = new PrivateSystemBus;
        QString error;
        ASSERT_TRUE(privateSessionBus->start(&error)) << error.toStdString();
        ASSERT_TRUE(privateSessionBus->isSessionBus(&error)) << error.toStdString();
    }
    void TearDown() override {
        delete privateSessionBus;
        privateSessionBus = nullptr;
    }
};

}  // namespace testsupport
