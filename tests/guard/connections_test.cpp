// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>

#include "doubles/watch_harness.h"

namespace {

using doubles::FakeRemoteAccess;
using doubles::WatchHarness;
using Kind = FakeRemoteAccess::Kind;
using Handles = std::vector<platform::RasHandle>;
using Names = std::vector<std::string>;

// Checks how guard::Watch queries the active connections and hangs them up. EnumConn() answers the
// first connection's name, or nullopt when there is none, and ExitConn() goes through the whole
// list and reports the outcome for each. Most tests script the harness's fake service; two put a
// hand-written service in its place to control the raw records or the count. This helper gives
// handles from 1 up, so "c0" has handle 1 and "c299" has handle 300.
std::vector<platform::ActiveConnection> numbered(int count) {
    std::vector<platform::ActiveConnection> connections;
    for (int i = 0; i < count; ++i) {
        std::string name = "c";
        name += std::to_string(i);
        connections.push_back({static_cast<platform::RasHandle>(i + 1), name});
    }
    return connections;
}

TEST(EnumConn, AsksWithABufferOf256RecordsAndAnswersTheFirstName) {
    WatchHarness harness;
    guard::Watch& watch = harness.create();
    harness.ras.connections = {{41, "Office"}, {42, "rogue"}};

    EXPECT_EQ(watch.EnumConn(), "Office");
    ASSERT_EQ(harness.ras.calls.size(), 1u);
    EXPECT_EQ(harness.ras.calls[0].recordSize, 412u);
    // 256 records of 412 bytes each: 256 * 412 = 105472.
    EXPECT_EQ(harness.ras.calls[0].sizeIn, 105472u);
    EXPECT_EQ(harness.ras.calls[0].countIn, 0u);
}

TEST(EnumConn, NoConnectionOrAFailedQueryIsNoConnection) {
    WatchHarness harness;
    guard::Watch& watch = harness.create();
    EXPECT_EQ(watch.EnumConn(), std::nullopt);
    harness.ras.connections = {{41, "Office"}};
    // The connection is still listed, so nullopt here comes from the failed query and not from an
    // empty list.
    harness.ras.enumConnectionsFailure = 5;
    EXPECT_EQ(watch.EnumConn(), std::nullopt);
}

TEST(EnumConn, AnEmptyNameIsStillAConnection) {
    WatchHarness harness;
    guard::Watch& watch = harness.create();
    harness.ras.connections = {{41, ""}};
    // The optional must hold an empty string; nullopt would compare unequal and mean that nothing
    // is connected.
    EXPECT_EQ(watch.EnumConn(), "");
}

TEST(EnumConn, AnswersTheNameWhole) {
    WatchHarness harness;
    guard::Watch& watch = harness.create();
    // Fills the name to 256 characters, so an answer cut short by even one would show.
    harness.ras.connections = {{1, std::string(256, 'N')}};
    EXPECT_EQ(watch.EnumConn(), std::string(256, 'N'));
}

// Past 256 connections the service asks for more room; the query asks again with the size it
// named, so no connection is missed.
TEST(EnumConn, MoreThan256ConnectionsAreAllSeen) {
    WatchHarness harness;
    guard::Watch& watch = harness.create();
    harness.ras.connections = numbered(300);

    EXPECT_EQ(watch.EnumConn(), "c0");
    ASSERT_EQ(harness.ras.calls.size(), 2u);
    // The first call offered room for 256 records; the second offers 300 * 412 = 123600 bytes.
    EXPECT_EQ(harness.ras.calls[1].sizeIn, 300u * 412);

    const guard::HangUpReport report = watch.ExitConn();
    EXPECT_EQ(report.hungUp.size(), 300u);
    EXPECT_EQ(harness.ras.hungUp().size(), 300u);
    // Handles start at 1, so the last of 300 is 300, which shows that the records past the first
    // 256 were read too.
    EXPECT_EQ(harness.ras.hungUp().back(), 300u);
    EXPECT_TRUE(report.interrupted());
}

TEST(ExitConn, HangsUpTheHandlesAtBytes4And416InOrder) {
    // Written as raw bytes, so the test sees where the handles are read from.
    struct RawService final : platform::RemoteAccess {
        platform::RemoteAccessDescription description() const override { return {}; }
        Handles hungUp;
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
    WatchHarness harness;
    harness.remoteAccess = &service;

    harness.create().ExitConn();
    EXPECT_EQ(service.hungUp, (Handles{0xA1B2C3D4, 0x416}));
}

// A service that claims more records than the buffer it was given is never read past its end.
TEST(ExitConn, NeverReadsPastTheBuffer) {
    struct OverCountingService final : platform::RemoteAccess {
        platform::RemoteAccessDescription description() const override { return {}; }
        std::size_t hangUps = 0;
        std::uint32_t RasEnumEntriesA(const char*, const char*, platform::RasEntryNameA*,
                                      std::uint32_t*, std::uint32_t* count) override {
            *count = 0;
            return 0;
        }
        std::uint32_t RasEnumConnectionsA(platform::RasConnA*, std::uint32_t*,
                                          std::uint32_t* count) override {
            *count = 100000;
            return 0;
        }
        std::uint32_t RasHangUpA(platform::RasHandle) override {
            ++hangUps;
            return 0;
        }
    } service;
    WatchHarness harness;
    harness.remoteAccess = &service;

    harness.create().ExitConn();
    EXPECT_EQ(service.hangUps, 256u);
}

TEST(ExitConn, HangsUpEveryConnectionEvenWhenOneIsRefused) {
    WatchHarness harness;
    guard::Watch& watch = harness.create();
    harness.ras.connections = {{7, "isp"}, {8, "Office"}, {9, "rogue"}};
    // Applies to each hang-up in this test, so all three are refused and a loop that stopped at
    // the first refusal would leave 8 and 9 untried.
    harness.ras.hangUpFailure = platform::kRasAccessDenied;

    const guard::HangUpReport report = watch.ExitConn();
    // The fake's hungUp() lists the handles it was asked to hang up, refused ones included,
    // whereas report.hungUp holds the names that went down. That is why one has three elements and
    // the other none.
    EXPECT_EQ(harness.ras.hungUp(), (Handles{7, 8, 9}));
    EXPECT_EQ(report.found, (Names{"isp", "Office", "rogue"}));
    EXPECT_TRUE(report.hungUp.empty());
    ASSERT_EQ(report.failed.size(), 3u);
    EXPECT_EQ(report.failed[2].name, "rogue");
    EXPECT_EQ(report.failed[2].result, platform::kRasAccessDenied);
    // Connections were found, but none went down, so nothing counts as interrupted.
    EXPECT_FALSE(report.interrupted());
}

// A connection that has gone by the time it is hung up is down all the same.
TEST(ExitConn, AConnectionAlreadyGoneCountsAsHungUp) {
    WatchHarness harness;
    guard::Watch& watch = harness.create();
    harness.ras.connections = {{7, "isp"}};
    harness.ras.hangUpFailure = platform::kRasInvalidHandle;
    // Empties the list during the hang-up, so the connection is really gone when the
    // invalid-handle result comes back. That result counts as success, unlike the access-denied
    // one above.
    harness.ras.onHangUp = [&] { harness.ras.connections.clear(); };

    const guard::HangUpReport report = watch.ExitConn();
    EXPECT_EQ(report.hungUp, Names{"isp"});
    EXPECT_TRUE(report.interrupted());
}

TEST(ExitConn, AFailedQueryOrNoConnectionHangsUpNothing) {
    WatchHarness harness;
    guard::Watch& watch = harness.create();
    EXPECT_TRUE(watch.ExitConn().found.empty());
    harness.ras.connections = {{7, "isp"}};
    harness.ras.enumConnectionsFailure = 711;
    const guard::HangUpReport report = watch.ExitConn();
    EXPECT_EQ(harness.ras.count(Kind::HangUp), 0u);
    // One query for each ExitConn() call: the empty answer and the failure are both taken as they
    // are, without a second try.
    EXPECT_EQ(harness.ras.count(Kind::EnumConnections), 2u);
    // The service's error code reaches the report, which tells a failed query from an empty list.
    EXPECT_EQ(report.listResult, 711u);
    EXPECT_FALSE(report.interrupted());
}

}  // namespace
