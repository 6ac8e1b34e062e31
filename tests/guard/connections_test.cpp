#include <gtest/gtest.h>

#include <cstring>

#include "doubles/form_harness.h"

namespace {

using doubles::FakeRemoteAccess;
using doubles::FormHarness;
using Kind = FakeRemoteAccess::Kind;

TEST(EnumConn, AsksWithAFreshBufferOf256RecordsAndAnswersTheFirstName) {
    FormHarness harness;
    frmMain& form = harness.create();
    harness.ras.connections = {{41, "Office"}, {42, "rogue"}};

    EXPECT_EQ(form.EnumConn(), "Office");
    ASSERT_EQ(harness.ras.calls.size(), 1u);
    EXPECT_EQ(harness.ras.calls[0].recordSize, 412u);
    EXPECT_EQ(harness.ras.calls[0].sizeIn, 105472u);
    EXPECT_EQ(harness.ras.calls[0].countIn, 0u);
}

TEST(EnumConn, NoConnectionOrAFailedQueryIsEmpty) {
    FormHarness harness;
    frmMain& form = harness.create();
    EXPECT_EQ(form.EnumConn(), "");
    harness.ras.connections = {{41, "Office"}};
    harness.ras.enumConnectionsFailure = 5;
    EXPECT_EQ(form.EnumConn(), "");
}

TEST(EnumConn, AnswersTheNameWhole) {
    FormHarness harness;
    frmMain& form = harness.create();
    harness.ras.connections = {{1, std::string(256, 'N')}};
    EXPECT_EQ(form.EnumConn(), std::string(256, 'N'));
}

TEST(ExitConn, HangsUpTheHandlesAtBytes4And416InOrder) {
    FormHarness harness;
    frmMain& form = harness.create();
    // Written as raw bytes, so the test sees where the handles are read from.
    struct RawService final : platform::RemoteAccess {
        std::vector<platform::RasHandle> hungUp;
        std::uint32_t RasEnumEntriesA(const char*, const char*, platform::RasEntryNameA*,
                                      std::uint32_t*, std::uint32_t* count) override {
            *count = 0;
            return 0;
        }
        std::uint32_t RasEnumConnectionsA(platform::RasConnA* records, std::uint32_t*,
                                          std::uint32_t* count) override {
            auto* bytes = reinterpret_cast<unsigned char*>(records);
            const std::uint32_t first = 0xA1B2C3D4;
            const std::uint32_t second = 0x00000416;
            std::memcpy(bytes + 4, &first, 4);
            std::memcpy(bytes + 416, &second, 4);
            *count = 2;
            return 0;
        }
        std::uint32_t RasHangUpA(platform::RasHandle handle) override {
            hungUp.push_back(handle);
            return 0;
        }
    } service;
    frmMain raw({service, harness.power, harness.shell, harness.cursor, form.services().runtime});

    raw.ExitConn();
    EXPECT_EQ(service.hungUp, (std::vector<platform::RasHandle>{0xA1B2C3D4, 0x416}));
}

TEST(ExitConn, HangsUpEveryConnectionEvenWhenOneFails) {
    FormHarness harness;
    frmMain& form = harness.create();
    harness.ras.connections = {{7, "isp"}, {8, "Office"}, {9, "rogue"}};
    harness.ras.hangUpFailure = 668;

    form.ExitConn();
    EXPECT_EQ(harness.ras.hungUp(), (std::vector<platform::RasHandle>{7, 8, 9}));
    EXPECT_EQ(harness.ras.calls[0].sizeIn, 105472u);
}

TEST(ExitConn, AFailedQueryOrNoConnectionHangsUpNothing) {
    FormHarness harness;
    frmMain& form = harness.create();
    form.ExitConn();
    harness.ras.connections = {{7, "isp"}};
    harness.ras.enumConnectionsFailure = 603;
    form.ExitConn();
    EXPECT_EQ(harness.ras.count(Kind::HangUp), 0u);
    EXPECT_EQ(harness.ras.count(Kind::EnumConnections), 2u);
}

}  // namespace
