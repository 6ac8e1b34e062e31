// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <csignal>

#include "doubles/watch_harness.h"
#include "platform/linux/ppp_remote_access.h"
#include "support/stand_in_process.h"

namespace {

using support::StandInProcess;

// The guard on a one-second timer and the event loop, as the program runs it, with the pppd
// backend watching a temporary peers folder and stand-in pppd processes that only this test can
// see.
class GuardEndToEnd : public ::testing::Test {
  protected:
    GuardEndToEnd() {
        QDir().mkpath(peers());
        QDir().mkpath(proc());
        harness.remoteAccess = &pppd;
        harness.onDoEvents = [] { QCoreApplication::processEvents(); };
        timer.setInterval(1000);
        QObject::connect(&timer, &QTimer::timeout, [this] { harness.watch->tmrConn_Timer(); });
    }

    QString peers() const { return folder.filePath(QStringLiteral("peers")); }
    QString proc() const { return folder.filePath(QStringLiteral("proc")); }

    void addPeer(const char* name) {
        QFile file(peers() + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    std::unique_ptr<StandInProcess> dial(const char* peer) {
        auto process = std::make_unique<StandInProcess>(
            QStringLiteral(STAND_IN_PPPD), QStringList{"pppd", "call", QLatin1String(peer)});
        support::exposeProcess(proc(), process->pid());
        return process;
    }

    // Runs the event loop until the status line shows `text`, remembering every text it shows.
    bool waitForStatus(const QString& text, int timeoutMs) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < timeoutMs) {
            if (statuses.isEmpty() || statuses.back() != harness.status) statuses << harness.status;
            if (harness.status == text) return true;
            QTest::qWait(10);
        }
        return false;
    }

    QTemporaryDir folder;
    platform::linux_backend::PppRemoteAccess pppd{peers().toStdString(), proc().toStdString()};
    doubles::WatchHarness harness;
    QTimer timer;
    QStringList statuses;
};

TEST_F(GuardEndToEnd, KeepsTheAuthorizedConnectionAndHangsUpOneMadeThroughANewPeer) {
    addPeer("isp");
    const auto isp = dial("isp");
    harness.load();
    timer.start();
    EXPECT_EQ(doubles::fileBytes(harness.appFile()), QByteArray("isp\r\n"));

    ASSERT_TRUE(waitForStatus(QStringLiteral("Connessione attiva: isp"), 10000));
    QTest::qWait(1500);  // more ticks go by
    EXPECT_EQ(isp->endingSignal(0), std::nullopt);
    EXPECT_EQ(harness.status, QStringLiteral("Connessione attiva: isp"));

    addPeer("rogue");
    const auto rogue = dial("rogue");
    ASSERT_TRUE(waitForStatus(QStringLiteral("CONNESSIONE INTERROTTA!"), 10000))
        << statuses.join('|').toStdString();
    EXPECT_EQ(rogue->endingSignal(2000), SIGTERM);
    // Every connection goes, the authorized one too.
    EXPECT_EQ(isp->endingSignal(2000), SIGTERM);
    EXPECT_TRUE(waitForStatus(QStringLiteral("Nessuna connessione attiva"), 5000));
}

}  // namespace
