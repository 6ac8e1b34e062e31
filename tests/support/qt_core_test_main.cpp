// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/linux/bus_types.h"

// For tests that run Qt's event loop and signals but build no widget.
int main(int argc, char** argv) {
    // As the programs do, before any bus a test opens.
    platform::linux_backend::BusTypes::prepare();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
