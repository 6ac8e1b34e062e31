#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <csignal>

#include "doubles/form_harness.h"
#include "platform/linux/ppp_remote_access.h"
#include "support/stand_in_process.h"

namespace {

using support::StandInProcess;

// The real program's guard on its real timer and event loop, with the pppd backend watching
// a temporary peers folder and stand-in pppd processes that only this test can see.
class GuardEndToEnd : public ::testing::Test {
  protected:
    GuardEndToEnd() {
        QDir().mkpath(peers());
        QDir().mkpath(proc());
        harness.remoteAccess = &pppd;
        harness.onDoEvents = [] { QCoreApplication::processEvents(); };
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
            const QString shown = harness.form->lblConn->text();
            if (statuses.isEmpty() || statuses.back() != shown) statuses << shown;
            if (shown == text) return true;
            QTest::qWait(10);
        }
        return false;
    }

    QTemporaryDir folder;
    platform::linux_backend::PppRemoteAccess pppd{peers().toStdString(), proc().toStdString()};
    doubles::FormHarness harness;
    QStringList statuses;
};

TEST_F(GuardEndToEnd, KeepsTheAuthorizedConnectionAndHangsUpOneMadeThroughANewPeer) {
    addPeer("isp");
    const auto isp = dial("isp");
    harness.load();
    EXPECT_EQ(doubles::fileBytes(harness.appFile()), QByteArray("isp\r\n"));

    ASSERT_TRUE(waitForStatus(QStringLiteral("Connessione attiva: isp"), 5000));
    QTest::qWait(1500);  // more ticks go by
    EXPECT_EQ(isp->endingSignal(0), std::nullopt);
    EXPECT_EQ(harness.form->lblConn->text(), QStringLiteral("Connessione attiva: isp"));

    addPeer("rogue");
    const auto rogue = dial("rogue");
    ASSERT_TRUE(waitForStatus(QStringLiteral("CONNESSIONE INTERROTTA!"), 5000))
        << statuses.join('|').toStdString();
    EXPECT_EQ(rogue->endingSignal(2000), SIGTERM);
    // Every connection goes, the authorized one too.
    EXPECT_EQ(isp->endingSignal(2000), SIGTERM);
    EXPECT_TRUE(waitForStatus(QStringLiteral("Nessuna connessione attiva"), 5000));
}

}  // namespace
