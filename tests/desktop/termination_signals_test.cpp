// SPDX-License-Identifier: MIT
#include "platform/linux/termination_signals.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <csignal>

namespace {

using desktop::TerminationSignals;

// Raises real signals in the test process and checks that TerminationSignals turns each into a
// `received` emission delivered by the event loop. Each test builds the object before raising,
// because the signal's disposition changes only while such an object lives. The later tests
// compare dispositions before and after that lifetime.
class CaughtSignal : public ::testing::TestWithParam<int> {};

// raise() runs the handler before it returns; the default action would end this test program.
TEST_P(CaughtSignal, ArrivesThroughTheEventLoopInsteadOfEndingTheProcess) {
    TerminationSignals caught;
    QSignalSpy received(&caught, &TerminationSignals::received);

    ASSERT_EQ(std::raise(GetParam()), 0);

    // wait() counts only emissions that come while it runs, so one made inside raise() would leave
    // it to time out.
    ASSERT_TRUE(received.wait(5000));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.at(0).at(0).toInt(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Signals, CaughtSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& test) {
                             // The name becomes the test's suffix, so a failure reads .../SIGHUP
                             // instead of .../2.
                             return TerminationSignals::name(test.param).toStdString();
                         });

TEST(TerminationSignalsTest, SignalsThatComeTogetherAllArriveInOrder) {
    TerminationSignals caught;
    QSignalSpy received(&caught, &TerminationSignals::received);

    std::raise(SIGHUP);
    std::raise(SIGTERM);
    // Each raise() has been handled before the next one, so the two SIGTERMs cannot merge into a
    // single pending signal.
    std::raise(SIGTERM);

    // QSignalSpy::wait() may return after the first emission; this waits for all three.
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 3; }, 5000));
    ASSERT_EQ(received.size(), 3);
    EXPECT_EQ(received.at(0).at(0).toInt(), SIGHUP);
    EXPECT_EQ(received.at(1).at(0).toInt(), SIGTERM);
    EXPECT_EQ(received.at(2).at(0).toInt(), SIGTERM);
}

// Under nohup SIGHUP is ignored from the start, and so it stays.
TEST(TerminationSignalsTest, ASignalIgnoredAtStartStaysIgnored) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    // Must precede the constructor, which has to find SIGHUP already ignored.
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &before), 0);
    {
        TerminationSignals caught;
        QSignalSpy received(&caught, &TerminationSignals::received);

        std::raise(SIGHUP);
        std::raise(SIGTERM);

        ASSERT_TRUE(received.wait(5000));
        EXPECT_EQ(received.size(), 1);
        EXPECT_EQ(received.at(0).at(0).toInt(), SIGTERM);
    }
    // Read after the object is gone: its destructor must leave SIGHUP ignored too.
    struct sigaction now {};
    ::sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    ::sigaction(SIGHUP, &before, nullptr);
}

TEST(TerminationSignalsTest, TheEndPutsThePreviousActionsBack) {
    struct sigaction before {};
    ::sigaction(SIGTERM, nullptr, &before);

    { TerminationSignals caught; }

    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST(TerminationSignalsTest, Names) {
    EXPECT_EQ(TerminationSignals::name(SIGTERM), QStringLiteral("SIGTERM"));
    EXPECT_EQ(TerminationSignals::name(SIGINT), QStringLiteral("SIGINT"));
    EXPECT_EQ(TerminationSignals::name(SIGHUP), QStringLiteral("SIGHUP"));
}

}  // namespace
