// SPDX-License-Identifier: MIT
// What the guard can see: a blind check says so, and profiles are told apart by identity.
#include <gtest/gtest.h>

#include "doubles/watch_harness.h"

namespace {

using doubles::FakeRemoteAccess;
using doubles::WatchHarness;
using Handles = std::vector<platform::RasHandle>;

const QString kBlind = QStringLiteral("CONNESSIONI NON VERIFICABILI!");
const QString kNone = QStringLiteral("Nessuna connessione attiva");

struct BlindCase {
    const char* label;
    std::optional<std::uint32_t> listFailure;
    std::uint32_t blindSpot;
    platform::ActiveConnection seen;  // what the service still lists, if anything
    std::uint32_t reason;
};
void PrintTo(const BlindCase& c, std::ostream* out) {
    *out << c.label;
}

class Blind : public ::testing::TestWithParam<BlindCase> {};

// It is never "no connection" while the guard cannot see, whatever it sees besides; and the
// next check that sees everything shows the ordinary caption.
TEST_P(Blind, TheCheckSaysItCannotSeeAndRecoversAtTheNext) {
    WatchHarness harness;
    harness.ras.entries = {"isp"};
    guard::Watch& watch = harness.load();
    harness.ras.enumConnectionsFailure = GetParam().listFailure;
    harness.ras.blindSpotAnswer = GetParam().blindSpot;
    if (!GetParam().seen.name.empty()) harness.ras.connections = {GetParam().seen};

    watch.tmrConn_Timer();
    EXPECT_EQ(harness.status, kBlind);
    EXPECT_EQ(watch.status().kind, guard::Status::Kind::Blind);
    EXPECT_EQ(watch.status().reason, GetParam().reason);

    harness.ras.enumConnectionsFailure.reset();
    harness.ras.blindSpotAnswer = platform::kRasSuccess;
    harness.ras.connections.clear();
    watch.tmrConn_Timer();
    EXPECT_EQ(harness.status, kNone);
}

INSTANTIATE_TEST_SUITE_P(Causes, Blind,
                         ::testing::Values(BlindCase{"service_not_answering",
                                                     platform::kRasServiceUnavailable,
                                                     0,
                                                     {},
                                                     platform::kRasServiceUnavailable},
                                           BlindCase{"processes_hidden",
                                                     std::nullopt,
                                                     platform::kRasProcessesHidden,
                                                     {},
                                                     platform::kRasProcessesHidden},
                                           BlindCase{"hidden_beside_an_authorized_one",
                                                     std::nullopt,
                                                     platform::kRasProcessesHidden,
                                                     {4, "isp"},
                                                     platform::kRasProcessesHidden},
                                           BlindCase{"a_link_no_one_accounts_for",
                                                     std::nullopt,
                                                     platform::kRasUnaccountedLink,
                                                     {},
                                                     platform::kRasUnaccountedLink}),
                         [](const auto& testInfo) { return std::string(testInfo.param.label); });

// What the guard does see while half blind is still judged: a rogue is hung up.
TEST(Blind, WhatCanBeSeenIsStillJudged) {
    WatchHarness harness;
    harness.ras.entries = {"isp"};
    guard::Watch& watch = harness.load();
    harness.ras.blindSpotAnswer = platform::kRasProcessesHidden;
    harness.ras.connections = {{4, "rogue"}};
    watch.tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp(), Handles{4});
    EXPECT_EQ(harness.status, kBlind);
}

struct ProfileCase {
    const char* label;
    const char* name;
    const char* identity;
    bool authorized;
};
void PrintTo(const ProfileCase& c, std::ostream* out) {
    *out << c.label;
}

class Profiles : public ::testing::TestWithParam<ProfileCase> {};

// The snapshot keeps which profile each name was: a profile made later under an old name, or a
// renamed one, is not authorized by the old name's line.
TEST_P(Profiles, OnlyTheSnapshotsProfileIsAuthorizedByItsName) {
    WatchHarness harness;
    harness.ras.entries = {"Casa", "Lavoro", "pppd peer"};
    harness.ras.entryIdentityAnswers = {"uuid-casa", "uuid-lavoro", ""};
    guard::Watch& watch = harness.load();
    harness.ras.connections = {{1, GetParam().name}};
    harness.ras.identities[1] = GetParam().identity;
    watch.tmrConn_Timer();
    EXPECT_EQ(harness.ras.hungUp().empty(), GetParam().authorized);
}

INSTANTIATE_TEST_SUITE_P(
    Identities, Profiles,
    ::testing::Values(ProfileCase{"the_same_profile", "Casa", "uuid-casa", true},
                      ProfileCase{"a_new_profile_with_an_old_name", "Casa", "uuid-new", false},
                      ProfileCase{"another_profile_renamed", "Casa", "uuid-lavoro", false},
                      ProfileCase{"no_identity_where_names_are_all", "pppd peer", "", true},
                      ProfileCase{"unlisted", "Casa", platform::kUnlistedIdentity, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

}  // namespace
