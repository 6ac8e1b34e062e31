// SPDX-License-Identifier: MIT
// Ppp links as the kernel reports them, in a network namespace of this test's own: the links it
// makes there are seen by nothing else on the machine and vanish with the test. The kernel here
// makes no links of type PPP, so those are shown in datagrams made by the test.

#include <gtest/gtest.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if_arp.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "doubles/watch_harness.h"
#include "platform/linux/file_descriptor.h"
#include "platform/linux/ppp_link_monitor.h"
#include "platform/linux/ppp_remote_access.h"
#include "platform/linux/process_events.h"
#include "support/stand_in_process.h"

namespace {

bool isolatedNetwork = false;

using platform::linux_backend::PppLinkMonitor;

// Two linked virtual links, as `ip` makes them.
void addLinkPair(const QString& name, const QString& peer) {
    QProcess ip;
    ip.start(QStringLiteral("ip"),
             {QStringLiteral("link"), QStringLiteral("add"), name, QStringLiteral("type"),
              QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), peer});
    ASSERT_TRUE(ip.waitForFinished(10000));
    ASSERT_EQ(ip.exitCode(), 0) << ip.readAllStandardError().toStdString();
}

bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000) QTest::qWait(5);
    return done();
}

class LinkEvents : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!isolatedNetwork) GTEST_SKIP() << "needs root for a network namespace of its own";
    }
};

bool ip(const QStringList& arguments) {
    QProcess ip;
    ip.start(QStringLiteral("ip"), arguments);
    return ip.waitForFinished(10000) && ip.exitCode() == 0;
}

TEST_F(LinkEvents, APppLinkIsReportedAndNoOtherIs) {
    int reports = 0;
    PppLinkMonitor monitor([&reports] { ++reports; });
    ASSERT_TRUE(monitor.listening());

    addLinkPair(QStringLiteral("eth9"), QStringLiteral("eth10"));
    QTest::qWait(200);
    EXPECT_EQ(reports, 0);

    addLinkPair(QStringLiteral("eth11"), QStringLiteral("ppp7"));
    EXPECT_TRUE(waitFor([&reports] { return reports > 0; }));
}

// A ppp link that comes up is reported again: the connection is made then.
TEST_F(LinkEvents, APppLinkComingUpIsReported) {
    int reports = 0;
    PppLinkMonitor monitor([&reports] { ++reports; });
    ASSERT_TRUE(monitor.listening());
    addLinkPair(QStringLiteral("eth14"), QStringLiteral("ppp5"));
    ASSERT_TRUE(waitFor([&reports] { return reports > 0; }));
    QTest::qWait(100);
    reports = 0;

    ASSERT_TRUE(ip({"link", "set", "ppp5", "up"}));
    EXPECT_TRUE(waitFor([&reports] { return reports > 0; }));
}

// Many links at once, through one `ip`, while this thread runs no event loop: the kernel's link
// events about them outgrow what a listener's socket holds, and the kernel drops the rest.
void addManyLinks(int pairs) {
    QProcess ip;
    ip.start(QStringLiteral("ip"), {QStringLiteral("-batch"), QStringLiteral("-")});
    ASSERT_TRUE(ip.waitForStarted(10000));
    for (int i = 0; i < pairs; ++i)
        ip.write(QStringLiteral("link add many%1 type veth peer name other%1\n").arg(i).toUtf8());
    ip.closeWriteChannel();
    ASSERT_TRUE(ip.waitForFinished(60000));
    ASSERT_EQ(ip.exitCode(), 0) << ip.readAllStandardError().toStdString();
}

void removeManyLinks(int pairs) {
    QProcess ip;
    ip.start(QStringLiteral("ip"), {QStringLiteral("-batch"), QStringLiteral("-")});
    ASSERT_TRUE(ip.waitForStarted(10000));
    for (int i = 0; i < pairs; ++i) ip.write(QStringLiteral("link del many%1\n").arg(i).toUtf8());
    ip.closeWriteChannel();
    ASSERT_TRUE(ip.waitForFinished(60000));
}

constexpr int kOverflowingPairs = 150;

// None of the links is a ppp link, but the events the kernel dropped may have been: reported.
TEST_F(LinkEvents, EventsTheKernelDroppedAreReported) {
    int reports = 0;
    PppLinkMonitor monitor([&reports] { ++reports; });
    ASSERT_TRUE(monitor.listening());

    addManyLinks(kOverflowingPairs);
    EXPECT_TRUE(waitFor([&reports] { return reports > 0; }));
    removeManyLinks(kOverflowingPairs);
}

// Addresses of the loopback link, 10.9.FIRST.1 onwards, through one `ip`, while this thread
// runs no event loop.
void addAddresses(int first, int count) {
    QProcess ip;
    ip.start(QStringLiteral("ip"), {QStringLiteral("-batch"), QStringLiteral("-")});
    ASSERT_TRUE(ip.waitForStarted(10000));
    for (int i = 0; i < count; ++i)
        ip.write(QStringLiteral("address add 10.9.%1.%2/32 dev lo\n")
                     .arg(first + i / 250)
                     .arg(i % 250 + 1)
                     .toUtf8());
    ip.closeWriteChannel();
    ASSERT_TRUE(ip.waitForFinished(60000));
    ASSERT_EQ(ip.exitCode(), 0) << ip.readAllStandardError().toStdString();
}

// The process events' socket is a netlink socket as the kernel's address events' one is: one of
// those, whose short messages are none of the connector's, stands in for it here, where the
// kernel can be made to drop events, its buffer made as small as the kernel allows. What the
// kernel drops counts as a change, told at once and at the next look; what it delivers does not.
TEST_F(LinkEvents, ProcessEventsTheKernelDroppedCountAsAChange) {
    using platform::linux_backend::FileDescriptor;
    using platform::linux_backend::ProcessEvents;
    FileDescriptor socket(
        ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE));
    const int smallest = 1;
    ASSERT_EQ(::setsockopt(socket.get(), SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest), 0);
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_IPV4_IFADDR;
    ASSERT_EQ(::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ProcessEvents events(std::move(socket));
    int told = 0;
    events.onChanged([&told] { ++told; });
    ASSERT_TRUE(events.confirmed());
    events.takeChanged();  // the first look says so: what came before was not told

    addAddresses(0, 1);
    QTest::qWait(200);
    EXPECT_FALSE(events.takeChanged());
    told = 0;

    addAddresses(1, 200);
    EXPECT_TRUE(waitFor([&told] { return told > 0; }));
    EXPECT_TRUE(events.takeChanged());
}

// The port of this process's socket that listens to link events: in this test's own network
// namespace the only one with a port and the link group.
std::optional<std::uint32_t> linkListenerPort() {
    QFile table(QStringLiteral("/proc/self/net/netlink"));
    if (!table.open(QIODevice::ReadOnly)) return std::nullopt;
    table.readLine();  // the header
    while (!table.atEnd()) {
        const QList<QByteArray> columns = table.readLine().simplified().split(' ');
        if (columns.size() < 4) continue;
        const bool route = columns[1] == "0";
        const std::uint32_t port = columns[2].toUInt();
        const bool linkGroup = (columns[3].toUInt(nullptr, 16) & RTMGRP_LINK) != 0;
        if (route && port != 0 && linkGroup) return port;
    }
    return std::nullopt;
}

// A new link "ppp9", as the kernel would report it, sent from another socket to `port`.
bool forgeNewPppLink(std::uint32_t port) {
    struct {
        nlmsghdr header;
        ifinfomsg link;
        rtattr name;
        char text[8];
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = RTM_NEWLINK;
    message.name.rta_type = IFLA_IFNAME;
    message.name.rta_len = RTA_LENGTH(sizeof message.text);
    std::memcpy(message.text, "ppp9", 5);
    const int forger = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    sockaddr_nl to{};
    to.nl_family = AF_NETLINK;
    to.nl_pid = port;
    const ssize_t sent = ::sendto(forger, &message, sizeof message, 0,
                                  reinterpret_cast<const sockaddr*>(&to), sizeof to);
    ::close(forger);
    return sent == static_cast<ssize_t>(sizeof message);
}

// Only the kernel reports links: the same report from another process is not believed.
TEST_F(LinkEvents, AReportThatDoesNotComeFromTheKernelIsIgnored) {
    int reports = 0;
    PppLinkMonitor monitor([&reports] { ++reports; });
    ASSERT_TRUE(monitor.listening());
    const std::optional<std::uint32_t> port = linkListenerPort();
    ASSERT_TRUE(port);

    ASSERT_TRUE(forgeNewPppLink(*port));
    QTest::qWait(200);
    EXPECT_EQ(reports, 0);

    addLinkPair(QStringLiteral("eth13"), QStringLiteral("ppp8"));
    EXPECT_TRUE(waitFor([&reports] { return reports > 0; }));
}

// The pppd backend turns a new ppp link into a check of the connections at once: the rogue pppd
// is hung up without any tick of the watch.
TEST_F(LinkEvents, ANewPppLinkHangsUpARoguePppdAtOnce) {
    QTemporaryDir folder;
    const QString peers = folder.filePath(QStringLiteral("peers"));
    const QString proc = folder.filePath(QStringLiteral("proc"));
    QDir().mkpath(peers);
    QDir().mkpath(proc);
    QFile(peers + QStringLiteral("/isp")).open(QIODevice::WriteOnly);
    platform::linux_backend::PppRemoteAccess pppd(
        {.peers = peers.toStdString(),
         .proc = proc.toStdString(),
         .mountTable = "/proc/self/mountinfo",
         .netClass = folder.filePath(QStringLiteral("net")).toStdString(),
         .run = folder.filePath(QStringLiteral("run")).toStdString()});
    doubles::WatchHarness harness;
    harness.remoteAccess = &pppd;
    harness.load().checkNewConnections();
    QStringList statuses;
    QObject::connect(
        harness.watch.get(), &guard::Watch::statusChanged,
        [&statuses](const guard::Status& status) { statuses << guard::statusCaption(status); });

    support::StandInProcess rogue(
        QStringLiteral(STAND_IN_PPPD),
        {QStringLiteral("pppd"), QStringLiteral("call"), QStringLiteral("rogue")});
    support::exposeProcess(proc, rogue.pid());
    addLinkPair(QStringLiteral("eth12"), QStringLiteral("ppp0"));
    EXPECT_TRUE(waitFor([&harness] { return !harness.hangUps.empty(); }));
    EXPECT_TRUE(statuses.contains(QStringLiteral("CONNESSIONE INTERROTTA!")));
    EXPECT_EQ(rogue.endingSignal(5000), SIGTERM);
}

// One message of the kernel's link events, as the monitor reads it.
struct LinkMessage {
    std::uint16_t kind = RTM_NEWLINK;
    unsigned short type = ARPHRD_ETHER;
    const char* name = nullptr;
};

struct Datagram {
    const char* label;
    std::vector<LinkMessage> messages;
    int lengthChange;  // added to the last message's stated length
    bool reported;
};
void PrintTo(const Datagram& c, std::ostream* out) {
    *out << c.label;
}

// The messages one after the other, each at an aligned offset, in storage of exactly the
// datagram's size, so that a read past its end is caught where it is checked.
class DatagramBytes {
  public:
    explicit DatagramBytes(const Datagram& datagram) {
        std::vector<char> bytes;
        for (const LinkMessage& message : datagram.messages) {
            const std::size_t start = bytes.size();
            const std::size_t nameSize = message.name ? std::strlen(message.name) + 1 : 0;
            const std::size_t length =
                NLMSG_LENGTH(sizeof(ifinfomsg)) + (message.name ? RTA_LENGTH(nameSize) : 0);
            bytes.resize(start + NLMSG_ALIGN(length));
            auto* header = reinterpret_cast<nlmsghdr*>(bytes.data() + start);
            header->nlmsg_len = static_cast<std::uint32_t>(length);
            header->nlmsg_type = message.kind;
            auto* link = static_cast<ifinfomsg*>(NLMSG_DATA(header));
            link->ifi_type = message.type;
            if (message.name) {
                auto* attribute = IFLA_RTA(link);
                attribute->rta_type = IFLA_IFNAME;
                attribute->rta_len = static_cast<unsigned short>(RTA_LENGTH(nameSize));
                std::memcpy(RTA_DATA(attribute), message.name, nameSize);
            }
            lastStart_ = start;
            lastLength_ = length;
        }
        if (!datagram.messages.empty()) {
            const std::size_t stated = lastLength_ + datagram.lengthChange;
            reinterpret_cast<nlmsghdr*>(bytes.data() + lastStart_)->nlmsg_len =
                static_cast<std::uint32_t>(stated);
            bytes.resize(
                std::max(lastStart_ + lastLength_, std::min(bytes.size(), lastStart_ + stated)));
        }
        size_ = bytes.size();
        storage_ = std::make_unique<std::uint32_t[]>((size_ + 3) / 4);
        if (size_ > 0) std::memcpy(storage_.get(), bytes.data(), size_);
    }

    std::string_view view() const { return {reinterpret_cast<const char*>(storage_.get()), size_}; }

  private:
    std::unique_ptr<std::uint32_t[]> storage_;
    std::size_t size_ = 0;
    std::size_t lastStart_ = 0;
    std::size_t lastLength_ = 0;
};

class LinkDatagrams : public ::testing::TestWithParam<Datagram> {};

TEST_P(LinkDatagrams, ReportPppLinksWhateverTheirName) {
    EXPECT_EQ(PppLinkMonitor::reportsPppLink(DatagramBytes(GetParam()).view()),
              GetParam().reported);
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkDatagrams,
    ::testing::Values(
        Datagram{"a_ppp_link_of_any_name", {{RTM_NEWLINK, ARPHRD_PPP, "wan0"}}, 0, true},
        Datagram{"a_ppp_link_without_a_name", {{RTM_NEWLINK, ARPHRD_PPP, nullptr}}, 0, true},
        Datagram{"another_link_named_ppp", {{RTM_NEWLINK, ARPHRD_ETHER, "ppp3"}}, 0, true},
        Datagram{"another_link", {{RTM_NEWLINK, ARPHRD_ETHER, "eth0"}}, 0, false},
        Datagram{"a_ppp_link_removed", {{RTM_DELLINK, ARPHRD_PPP, "ppp0"}}, 0, false},
        Datagram{"a_ppp_link_after_another",
                 {{RTM_NEWLINK, ARPHRD_ETHER, "eth0"}, {RTM_NEWLINK, ARPHRD_PPP, "wan0"}},
                 0,
                 true},
        Datagram{"a_message_longer_than_the_datagram",
                 {{RTM_NEWLINK, ARPHRD_ETHER, "eth0"}, {RTM_NEWLINK, ARPHRD_PPP, "wan0"}},
                 64,
                 false},
        Datagram{
            "a_last_message_of_an_odd_length", {{RTM_NEWLINK, ARPHRD_ETHER, "eth0"}}, 1, false},
        Datagram{"nothing", {}, 0, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

}  // namespace

int main(int argc, char** argv) {
    // Before any thread starts, so that the whole process, and the `ip` it runs, are in it.
    isolatedNetwork = ::geteuid() == 0 && ::unshare(CLONE_NEWNET) == 0;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
