// SPDX-License-Identifier: MIT
#include "platform/linux/process_events.h"

#include <signal.h>

#include <gtest/gtest.h>
#include <linux/cn_proc.h>
#include <linux/connector.h>
#include <linux/netlink.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QStringList>
#include <algorithm>

#include "platform/linux/pppd_processes.h"
#include "support/stand_in_process.h"

namespace {

using platform::linux_backend::PppdProcesses;
using platform::linux_backend::ProcessEvents;
using namespace std::chrono_literals;

constexpr std::uint32_t kOurs = 0x5eed;
// The processes watched: a pppd listed, whose pid is 20.
const std::vector<pid_t> kWatched{20};

// One message as the kernel's connector sends it: a netlink header, the connector's header and
// an event, to which `change` gives its kind and data.
std::string message(std::uint32_t what, void (*change)(proc_event&) = nullptr,
                    std::uint32_t acknowledgement = 0, std::uint32_t connector = CN_IDX_PROC) {
    proc_event event{};
    event.what = static_cast<decltype(event.what)>(what);
    if (change != nullptr) change(event);
    cn_msg header{};
    header.id = {connector, CN_VAL_PROC};
    header.seq = 7;
    header.ack = acknowledgement;
    header.len = sizeof event;
    nlmsghdr netlink{};
    netlink.nlmsg_len = NLMSG_LENGTH(sizeof header + sizeof event);
    netlink.nlmsg_type = NLMSG_DONE;
    std::string bytes(NLMSG_SPACE(sizeof header + sizeof event), '\0');
    std::memcpy(bytes.data(), &netlink, sizeof netlink);
    std::memcpy(bytes.data() + NLMSG_HDRLEN, &header, sizeof header);
    std::memcpy(bytes.data() + NLMSG_HDRLEN + sizeof header, &event, sizeof event);
    return bytes;
}

// A fork's child: the thread 11 of the process 10, or the process 10 itself.
void ofAThread(proc_event& event) {
    event.event_data.fork = {1, 1, 11, 10};
}
void ofAProcess(proc_event& event) {
    event.event_data.fork = {1, 1, 10, 10};
}
void ofAnAnswer(proc_event& event) {
    event.event_data.ack.err = 0;
}
void ofARefusal(proc_event& event) {
    event.event_data.ack.err = EPERM;
}

struct Datagram {
    const char* label;
    std::string bytes;
    bool changed;
    std::optional<bool> confirmed;
};
void PrintTo(const Datagram& d, std::ostream* out) {
    *out << d.label;
}

// Every other event begins with the thread's id and its process's id, as exec's does.
void ofAThreadsOwnEvent(proc_event& event) {
    event.event_data.exec = {11, 10};
}
void ofAProcesssOwnEvent(proc_event& event) {
    event.event_data.exec = {10, 10};
}
void ofAWatchedProcesssThread(proc_event& event) {
    event.event_data.exec = {21, 20};
}
void ofAThreadOfAWatchedProcessStarting(proc_event& event) {
    event.event_data.fork = {20, 20, 21, 20};
}

class Datagrams : public ::testing::TestWithParam<Datagram> {};

TEST_P(Datagrams, TellWhetherAProcessMayHaveChanged) {
    const ProcessEvents::Reading reading = ProcessEvents::read(GetParam().bytes, kOurs, kWatched);
    EXPECT_EQ(reading.changed, GetParam().changed);
    EXPECT_EQ(reading.confirmed, GetParam().confirmed);
}

using Event = proc_event;
INSTANTIATE_TEST_SUITE_P(
    Kernel, Datagrams,
    ::testing::Values(
        Datagram{"a process started", message(Event::PROC_EVENT_FORK, ofAProcess), true, {}},
        Datagram{"a thread started", message(Event::PROC_EVENT_FORK, ofAThread), false, {}},
        Datagram{
            "another program run", message(Event::PROC_EVENT_EXEC, ofAProcesssOwnEvent), true, {}},
        Datagram{"another program run from a thread",
                 message(Event::PROC_EVENT_EXEC, ofAThreadsOwnEvent),
                 true,
                 {}},
        Datagram{
            "a process renamed", message(Event::PROC_EVENT_COMM, ofAProcesssOwnEvent), true, {}},
        Datagram{
            "a thread renamed", message(Event::PROC_EVENT_COMM, ofAThreadsOwnEvent), false, {}},
        Datagram{"a process's user changed",
                 message(Event::PROC_EVENT_UID, ofAProcesssOwnEvent),
                 true,
                 {}},
        Datagram{"a thread's user changed",
                 message(Event::PROC_EVENT_UID, ofAThreadsOwnEvent),
                 false,
                 {}},
        Datagram{"a process ended", message(Event::PROC_EVENT_EXIT, ofAProcesssOwnEvent), true, {}},
        Datagram{"a thread ended", message(Event::PROC_EVENT_EXIT, ofAThreadsOwnEvent), false, {}},
        Datagram{"a thread of a watched process ended",
                 message(Event::PROC_EVENT_EXIT, ofAWatchedProcesssThread),
                 true,
                 {}},
        Datagram{"a thread of a watched process renamed",
                 message(Event::PROC_EVENT_COMM, ofAWatchedProcesssThread),
                 true,
                 {}},
        Datagram{"a thread of a watched process started",
                 message(Event::PROC_EVENT_FORK, ofAThreadOfAWatchedProcessStarting),
                 false,
                 {}},
        Datagram{"a group changed", message(Event::PROC_EVENT_GID, ofAProcesssOwnEvent), false, {}},
        Datagram{
            "a session started", message(Event::PROC_EVENT_SID, ofAProcesssOwnEvent), false, {}},
        Datagram{
            "a process traced", message(Event::PROC_EVENT_PTRACE, ofAProcesssOwnEvent), false, {}},
        Datagram{"an event not known yet", message(0x400, ofAProcesssOwnEvent), true, {}},
        Datagram{"another connector's message",
                 message(Event::PROC_EVENT_EXEC, ofAProcesssOwnEvent, 0, CN_IDX_PROC + 1),
                 false,
                 {}},
        Datagram{"the answer to this listener",
                 message(Event::PROC_EVENT_NONE, ofAnAnswer, kOurs + 1), false, true},
        Datagram{"the refusal of this listener",
                 message(Event::PROC_EVENT_NONE, ofARefusal, kOurs + 1), false, false},
        Datagram{"the answer to another listener",
                 message(Event::PROC_EVENT_NONE, ofAnAnswer, kOurs + 2),
                 false,
                 {}},
        Datagram{"a thread, then a program, in one datagram",
                 message(Event::PROC_EVENT_FORK, ofAThread) +
                     message(Event::PROC_EVENT_EXEC, ofAProcesssOwnEvent),
                 true,
                 {}},
        Datagram{"cut short within the event",
                 message(Event::PROC_EVENT_FORK, ofAThread).substr(0, NLMSG_HDRLEN + 24),
                 true,
                 {}},
        Datagram{"cut short within the netlink header",
                 message(Event::PROC_EVENT_FORK, ofAThread) + std::string(8, '\0'),
                 true,
                 {}},
        Datagram{"empty", std::string(), false, {}}),
    [](const auto& param) {
        std::string name;
        for (const char c : std::string(param.param.label)) name += std::isalnum(c) ? c : '_';
        return name;
    });

// Where the events' processes can be looked at, only a watched process (the pppd 20) or one that
// may be a pppd (here 10, never 30) counts: the machine's other programs cause no scan.
void ofAnotherProcesssOwnEvent(proc_event& event) {
    event.event_data.exec = {30, 30};
}
void ofAnotherProcessStarted(proc_event& event) {
    event.event_data.fork = {1, 1, 30, 30};
}
void ofAWatchedProcessForking(proc_event& event) {
    event.event_data.fork = {20, 20, 30, 30};
}
void ofTheWatchedProcess(proc_event& event) {
    event.event_data.exec = {20, 20};
}

TEST(ProcessEventsDatagram, OnTheMachineOnlyAProcessThatMayBeAPppdCounts) {
    const ProcessEvents::MayBePppd tenMayBe = [](pid_t pid) { return pid == 10; };
    const struct {
        const char* label;
        std::string bytes;
        bool changed;
    } cases[] = {
        {"a program run by one that may be pppd",
         message(Event::PROC_EVENT_EXEC, ofAProcesssOwnEvent), true},
        {"a program run by another", message(Event::PROC_EVENT_EXEC, ofAnotherProcesssOwnEvent),
         false},
        {"a program run by a watched one", message(Event::PROC_EVENT_EXEC, ofTheWatchedProcess),
         true},
        {"one that may be pppd started", message(Event::PROC_EVENT_FORK, ofAProcess), true},
        {"another started", message(Event::PROC_EVENT_FORK, ofAnotherProcessStarted), false},
        {"a watched one's child started", message(Event::PROC_EVENT_FORK, ofAWatchedProcessForking),
         true},
        {"one that may be pppd renamed", message(Event::PROC_EVENT_COMM, ofAProcesssOwnEvent),
         true},
        {"another renamed", message(Event::PROC_EVENT_COMM, ofAnotherProcesssOwnEvent), false},
        {"another's user changed", message(Event::PROC_EVENT_UID, ofAnotherProcesssOwnEvent),
         false},
        {"one that may be pppd, unwatched, ended",
         message(Event::PROC_EVENT_EXIT, ofAProcesssOwnEvent), false},
        {"the watched one ended", message(Event::PROC_EVENT_EXIT, ofTheWatchedProcess), true},
        {"a thread of the watched one ended",
         message(Event::PROC_EVENT_EXIT, ofAWatchedProcesssThread), true},
        {"an event not known yet", message(0x400, ofAnotherProcesssOwnEvent), true},
    };
    for (const auto& [label, bytes, changed] : cases) {
        EXPECT_EQ(ProcessEvents::read(bytes, kOurs, kWatched, tenMayBe).changed, changed) << label;
    }
}

// A connector message whose event is shorter than an event: the kernel sent something this
// program cannot read, and it counts as a change.
TEST(ProcessEventsDatagram, AnEventShorterThanItsKindCounts) {
    std::string bytes = message(Event::PROC_EVENT_FORK, ofAThread);
    cn_msg header{};
    std::memcpy(&header, bytes.data() + NLMSG_HDRLEN, sizeof header);
    header.len = 8;
    std::memcpy(bytes.data() + NLMSG_HDRLEN, &header, sizeof header);
    EXPECT_TRUE(ProcessEvents::read(bytes, kOurs, kWatched).changed);
}

// The kernel sends its process events only to root in the machine's own process and user
// namespaces: the inode numbers the kernel gives those namespaces.
bool inTheMachinesNamespaces() {
    struct stat pid {};
    struct stat user {};
    return ::geteuid() == 0 && ::stat("/proc/self/ns/pid", &pid) == 0 &&
           ::stat("/proc/self/ns/user", &user) == 0 && pid.st_ino == 0xEFFFFFFCU &&
           user.st_ino == 0xEFFFFFFDU;
}

// Whether the listener says "nothing changed" within five seconds: only once the kernel has
// confirmed it, and between two looks without a process event anywhere on the machine.
bool quietOnce(ProcessEvents& events) {
    for (auto deadline = std::chrono::steady_clock::now() + 5s;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(10ms)) {
        events.takeChanged();
        if (!events.takeChanged()) return true;
    }
    return false;
}

// The listener as the service has it: root, in the machine's namespaces. Elsewhere it never
// says "nothing changed".
// On the machine only a process that may be a pppd counts: the stand-in, named pppd.
TEST(ProcessEventsLive, APppdStartedAfterTheKernelConfirmedIsTold) {
    ProcessEvents events;
    if (!inTheMachinesNamespaces()) {
        for (int look = 0; look < 20; ++look) EXPECT_TRUE(events.takeChanged());
        GTEST_SKIP() << "only root in the machine's own namespaces gets process events";
    }
    ASSERT_TRUE(quietOnce(events)) << "the kernel never confirmed the listener";
    const pid_t pppd = ::fork();
    if (pppd == 0) {
        ::execl(STAND_IN_PPPD, "pppd", "call", "isp", nullptr);
        ::_exit(127);
    }
    ASSERT_GT(pppd, 0);
    std::this_thread::sleep_for(50ms);
    const bool told = events.takeChanged();
    ::kill(pppd, SIGKILL);
    ::waitpid(pppd, nullptr, 0);
    EXPECT_TRUE(told);
}

TEST(ProcessEventsLive, AnOrdinaryUserIsNeverToldNothingChanged) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        ProcessEvents events;
        for (int look = 0; look < 50; ++look) {
            if (!events.takeChanged()) ::_exit(1);
            std::this_thread::sleep_for(10ms);
        }
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The machine's pppds as root lists them, where the kernel's events say when to look again: a
// pppd is listed once it runs and no longer once it has ended. Other tests' stand-ins may run
// beside it, in process namespaces of their own; only this test's own pppd is looked for.
TEST(ProcessEventsLive, KeepTheMachinesPppdsCurrent) {
    if (!inTheMachinesNamespaces()) GTEST_SKIP() << "only root in the machine's own namespaces";
    PppdProcesses processes("/proc");
    const auto lists = [&processes](pid_t pid) {
        const auto pppds = processes.list();
        return pppds && std::ranges::any_of(*pppds, [pid](const auto& p) { return p.pid == pid; });
    };
    ASSERT_TRUE(processes.list());  // the kernel has confirmed the listener meanwhile

    std::optional<support::StandInProcess> pppd;
    pppd.emplace(QStringLiteral(STAND_IN_PPPD), QStringList{"/usr/sbin/pppd", "call", "isp"});
    const pid_t pid = pppd->pid();
    EXPECT_TRUE(lists(pid));
    EXPECT_TRUE(lists(pid));
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_EQ(pppd->endingSignal(5000), SIGKILL);
    EXPECT_FALSE(lists(pid));
}

}  // namespace
