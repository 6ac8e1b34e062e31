// SPDX-License-Identifier: MIT
// Network links of type PPP that no pppd accounts for, as a stand-in for the kernel's network
// class folder shows them. Nothing here sets a link down: the links are only files, under
// interface numbers no link of the machine has.

#include <gtest/gtest.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <unistd.h>

#include <QFile>
#include <memory>
#include <vector>

#include "platform/linux/ppp_remote_access.h"
#include "platform/ppp_stand_in_system.h"
#include "support/stand_in_process.h"

namespace {

using platform::linux_backend::PppRemoteAccess;
using Names = std::vector<std::string>;

constexpr unsigned int kUp = IFF_UP | IFF_RUNNING | IFF_POINTOPOINT | IFF_NOARP;
constexpr unsigned int kDown = IFF_POINTOPOINT | IFF_NOARP;
constexpr int kFirstIndex = 1000000;  // far above any link of the machine

struct Listing {
    std::uint32_t result = 0;
    Names names;
    std::vector<platform::RasHandle> handles;
};

Listing list(platform::RemoteAccess& ras) {
    std::vector<platform::RasConnA> records(16);
    records[0].dwSize = sizeof(platform::RasConnA);
    std::uint32_t size = sizeof(platform::RasConnA) * 16;
    std::uint32_t count = 0;
    Listing listing;
    listing.result = ras.RasEnumConnectionsA(records.data(), &size, &count);
    for (std::uint32_t i = 0; i < count; ++i) {
        listing.names.push_back(records[i].szEntryName);
        listing.handles.push_back(records[i].hrasconn);
    }
    return listing;
}

platform::RasHandle linkHandle(int index) {
    return PppRemoteAccess::kLinkHandle | static_cast<platform::RasHandle>(index);
}

class UnaccountedLinks : public ::testing::Test {
  protected:
    // Running pppds, each calling the peer isp.
    void startPppds(int count) {
        for (int i = 0; i < count; ++i) pppds.push_back(system.startPppd({"call", "isp"}));
    }

    PppStandInSystem system;
    PppRemoteAccess ras{system.places()};
    std::vector<std::unique_ptr<support::StandInProcess>> pppds;
};

// A link as a case shows it, and which pppd's pid its pid file holds.
struct Link {
    const char* name;
    int type;
    unsigned int flags;
    int index;               // counted from kFirstIndex
    int owner = kNoPidFile;  // the pppd of that number, kNoPidFile, or kNoPppd
    static constexpr int kNoPidFile = -1;
    static constexpr int kNoPppd = -2;  // a pid file naming a process that is no pppd
};

struct Accounting {
    const char* label;
    std::vector<Link> links;
    int pppds;
    Names unaccounted;
};
void PrintTo(const Accounting& c, std::ostream* out) {
    *out << c.label;
}

class LinkAccounting : public UnaccountedLinks, public ::testing::WithParamInterface<Accounting> {};

TEST_P(LinkAccounting, ListsTheLinksNoPppdAccountsForAsUnlisted) {
    const Accounting& accounting = GetParam();
    startPppds(accounting.pppds);
    for (const Link& link : accounting.links) {
        system.addLink(QString::fromLatin1(link.name), link.type, link.flags,
                       kFirstIndex + link.index);
        if (link.owner >= 0) system.writePidFile(link.name, pppds[link.owner]->pid());
        if (link.owner == Link::kNoPppd) system.writePidFile(link.name, ::getpid());
    }

    const Listing listing = list(ras);
    ASSERT_EQ(listing.result, platform::kRasSuccess);
    Names expected(static_cast<std::size_t>(accounting.pppds), "isp");
    expected.insert(expected.end(), accounting.unaccounted.begin(), accounting.unaccounted.end());
    EXPECT_EQ(listing.names, expected);
    for (std::size_t i = static_cast<std::size_t>(accounting.pppds); i < listing.names.size();
         ++i) {
        const auto link =
            std::find_if(accounting.links.begin(), accounting.links.end(),
                         [&listing, i](const Link& l) { return listing.names[i] == l.name; });
        ASSERT_NE(link, accounting.links.end());
        EXPECT_EQ(listing.handles[i], linkHandle(kFirstIndex + link->index));
        EXPECT_EQ(ras.connectionIdentity(listing.handles[i]), platform::kUnlistedIdentity);
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(accounting.pppds); ++i) {
        const std::string identity = ras.connectionIdentity(listing.handles[i]);
        EXPECT_NE(identity, platform::kUnlistedIdentity);
        EXPECT_FALSE(identity.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkAccounting,
    ::testing::Values(
        Accounting{"a_ppp_link_and_no_pppd", {{"ppp0", ARPHRD_PPP, kUp, 7}}, 0, {"ppp0"}},
        Accounting{"a_ppp_link_of_any_name", {{"wan0", ARPHRD_PPP, kUp, 7}}, 0, {"wan0"}},
        Accounting{"a_ppp_link_that_is_down", {{"ppp0", ARPHRD_PPP, kDown, 7}}, 0, {}},
        Accounting{"a_link_of_another_type_named_ppp", {{"ppp0", ARPHRD_ETHER, kUp, 7}}, 0, {}},
        Accounting{"a_pppd_without_a_pid_file", {{"ppp0", ARPHRD_PPP, kUp, 7}}, 1, {}},
        Accounting{"more_links_than_pppds",
                   {{"ppp1", ARPHRD_PPP, kUp, 9}, {"ppp0", ARPHRD_PPP, kUp, 7}},
                   1,
                   {"ppp1"}},
        Accounting{"the_pppd_of_the_pid_file",
                   {{"ppp0", ARPHRD_PPP, kUp, 9, 0}, {"ppp1", ARPHRD_PPP, kUp, 7}},
                   1,
                   {"ppp1"}},
        Accounting{
            "a_pid_file_of_no_pppd", {{"ppp0", ARPHRD_PPP, kUp, 7, Link::kNoPppd}}, 0, {"ppp0"}},
        Accounting{
            "a_stale_pid_file_beside_a_pppd", {{"ppp0", ARPHRD_PPP, kUp, 7, Link::kNoPppd}}, 1, {}},
        Accounting{"each_pppd_its_link",
                   {{"ppp0", ARPHRD_PPP, kUp, 7, 1}, {"ppp1", ARPHRD_PPP, kUp, 9, 0}},
                   2,
                   {}},
        Accounting{"two_pid_files_of_one_pppd",
                   {{"ppp0", ARPHRD_PPP, kUp, 7, 0}, {"ppp1", ARPHRD_PPP, kUp, 9, 0}},
                   1,
                   {"ppp1"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// An unaccounted link is shown as a blind spot where this process could not set it down, so
// that the guard never passes over it in silence.
TEST_F(UnaccountedLinks, AreABlindSpotWhereLinksCannotBeSetDown) {
    system.addLink(QStringLiteral("ppp0"), ARPHRD_PPP, kUp, kFirstIndex);
    const int seen = system.runAsOrdinaryUser([this] {
        const Listing listing = list(ras);
        if (listing.result != platform::kRasSuccess || listing.names != Names{"ppp0"}) return 1;
        return ras.blindSpot() == platform::kRasUnaccountedLink ? 2 : 0;
    });
    EXPECT_EQ(seen, 2);

    if (::geteuid() != 0) return;
    EXPECT_EQ(list(ras).names, Names{"ppp0"});
    EXPECT_EQ(ras.blindSpot(), platform::kRasSuccess);
}

TEST_F(UnaccountedLinks, LinksThatAreAccountedForAreNoBlindSpot) {
    startPppds(1);
    system.addLink(QStringLiteral("ppp0"), ARPHRD_PPP, kUp, kFirstIndex);
    const int seen = system.runAsOrdinaryUser([this] {
        const Listing listing = list(ras);
        if (listing.result != platform::kRasSuccess || listing.names != Names{"isp"}) return 1;
        return ras.blindSpot() == platform::kRasSuccess ? 0 : 2;
    });
    EXPECT_EQ(seen, 0);
}

// A machine without the network class folder has no links to show.
TEST_F(UnaccountedLinks, NoNetworkClassFolderIsNoLink) {
    platform::linux_backend::PppPlaces places = system.places();
    places.netClass = system.path(QStringLiteral("none")).toStdString();
    PppRemoteAccess withoutLinks(places);
    startPppds(1);
    EXPECT_EQ(list(withoutLinks).names, Names{"isp"});
    EXPECT_EQ(withoutLinks.blindSpot(), platform::kRasSuccess);
}

// A handle sets down only a link of the last listing, and only while it is still up.
TEST_F(UnaccountedLinks, AHandleOfNoListedLinkThatIsUpIsNoLongerThere) {
    system.addLink(QStringLiteral("ppp0"), ARPHRD_PPP, kUp, kFirstIndex);
    EXPECT_EQ(ras.RasHangUpA(linkHandle(kFirstIndex)), platform::kRasInvalidHandle);

    ASSERT_EQ(list(ras).names, Names{"ppp0"});
    EXPECT_EQ(ras.RasHangUpA(linkHandle(kFirstIndex + 1)), platform::kRasInvalidHandle);
    system.addLink(QStringLiteral("ppp0"), ARPHRD_PPP, kDown, kFirstIndex);
    EXPECT_EQ(ras.RasHangUpA(linkHandle(kFirstIndex)), platform::kRasInvalidHandle);
    system.addLink(QStringLiteral("ppp0"), ARPHRD_PPP, kUp, kFirstIndex + 2);
    EXPECT_EQ(ras.RasHangUpA(linkHandle(kFirstIndex)), platform::kRasInvalidHandle);
    EXPECT_TRUE(QFile::remove(system.netClass() + QStringLiteral("/ppp0/type")));
    EXPECT_EQ(ras.RasHangUpA(linkHandle(kFirstIndex)), platform::kRasInvalidHandle);
}

}  // namespace
