// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/linux/bus_types.h"

int main(int argc, char** argv) {
    // As the programs do, before any bus a test opens.
    platform::linux_backend::BusTypes::prepare();
    // Widget tests never need a display; listing the tests at build time has none either.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
