// The real window and its watch on the NetworkManager backend, against the mock service.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>
#include <string>

#include "doubles/fake_cursor.h"
#include "doubles/fake_power.h"
#include "doubles/fake_shell.h"
#include "platform/linux/nm_remote_access.h"
#include "platform/network_manager_test.h"
#include "shell/frm_main.h"

namespace {

const QString kNoConnection = QStringLiteral("Nessuna connessione attiva");
const QString kInterrupted = QStringLiteral("CONNESSIONE INTERROTTA!");

QString activeLabel(const std::string& name) {
    return QStringLiteral("Connessione attiva: ") + QString::fromStdString(name);
}

class NmGuardTest : public NetworkManagerTest {
  protected:
    void SetUp() override {
        NetworkManagerTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(folder_.isValid());
        QDir(folder_.path()).mkpath(QStringLiteral("app"));
        nm_->addEthernetDevice();
        ras_.emplace(QDBusConnection::systemBus());
    }

    // Builds the window on the NetworkManager backend and loads it, which takes the snapshot.
    frmMain& load() {
        platform::FormsRuntime runtime{
            .doEvents = [] {},
            .msgBox = [this](const QString& prompt) { messages_ << prompt; },
            .appPath = [this] { return folder_.filePath(QStringLiteral("app")); },
            .userDataPath = [this] { return folder_.filePath(QStringLiteral("data")); },
            .endProgram = [] { FAIL() << "the program ended"; },
            .now = [] { return QDateTime(QDate(2026, 12, 15), QTime(10, 30, 15)); },
        };
        form_.emplace(frmMain::Services{*ras_, power_, shell_, cursor_, runtime});
        form_->Form_Load();
        return *form_;
    }

    std::optional<QByteArray> authorizedFile() const {
        QFile file(folder_.filePath(QStringLiteral("app/Dialsentry.dat")));
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        return file.readAll();
    }

    QTemporaryDir folder_;
    std::optional<platform::linux_backend::NmRemoteAccess> ras_;
    doubles::FakePower power_;
    doubles::FakeShell shell_;
    doubles::FakeCursor cursor_;
    QStringList messages_;
    std::optional<frmMain> form_;
};

TEST_F(NmGuardTest, SnapshotListsTheProfilesInOrder) {
    for (const char* id : {"Zeta", "Alpha", "Casa\nUfficio"})
        nm_->addProfile(QString::fromUtf8(id));

    frmMain& frm = load();

    EXPECT_EQ(authorizedFile(), QByteArray("Zeta\r\nAlpha\r\nCasa\xEF\xBF\xBDUfficio\r\n"));
    ASSERT_EQ(frm.lstConn->count(), 3);
    EXPECT_EQ(frm.lstConn->item(0)->text(), QStringLiteral("Zeta"));
    EXPECT_EQ(frm.lstConn->item(2)->text(), QString::fromUtf8("Casa\xEF\xBF\xBDUfficio"));
    EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(NmGuardTest, ConnectionThroughAProfileAddedLaterIsDeactivated) {
    nm_->addProfile(QStringLiteral("Home"));
    frmMain& frm = load();
    const QString intruder = nm_->activate(nm_->addProfile(QStringLiteral("Intruder")));

    frm.tmrConn_Timer();
    EXPECT_EQ(nm_->deactivateCalls(), QStringList{intruder});
    EXPECT_EQ(frm.lblConn->text(), kInterrupted);

    frm.tmrConn_Timer();
    EXPECT_TRUE(nm_->activeConnections().isEmpty());
    EXPECT_EQ(frm.lblConn->text(), kNoConnection);
    EXPECT_EQ(nm_->deactivateCalls(), QStringList{intruder});
}

// Names that the mapping changes must still match their own line of the file.
TEST_F(NmGuardTest, AuthorizedConnectionIsLeftAlone) {
    const struct {
        const char* id;
        std::string shown;
    } cases[] = {
        {"Home", "Home"},
        {"Casa\nUfficio", "Casa\xEF\xBF\xBDUfficio"},
        {"Z\xC3\xBCrich \xE2\x98\x8E", "Z\xC3\xBCrich \xE2\x98\x8E"},
    };
    std::vector<QString> profiles;
    for (const auto& c : cases) profiles.push_back(nm_->addProfile(QString::fromUtf8(c.id)));
    frmMain& frm = load();

    for (std::size_t i = 0; i < profiles.size(); ++i) {
        SCOPED_TRACE(cases[i].shown);
        const QString active = nm_->activate(profiles[i]);
        frm.tmrConn_Timer();
        frm.tmrConn_Timer();
        EXPECT_EQ(frm.lblConn->text(), activeLabel(cases[i].shown));
        EXPECT_TRUE(nm_->deactivateCalls().isEmpty());
        nm_->deactivate(active);
        frm.tmrConn_Timer();
        EXPECT_EQ(frm.lblConn->text(), kNoConnection);
    }
}

TEST_F(NmGuardTest, VanishedServiceHangsUpNothingAndItsReturnIsWatchedAgain) {
    nm_->activate(nm_->addProfile(QStringLiteral("Home")));
    frmMain& frm = load();
    frm.tmrConn_Timer();
    ASSERT_EQ(frm.lblConn->text(), activeLabel("Home"));
    stopService();

    frm.tmrConn_Timer();
    EXPECT_EQ(frm.lblConn->text(), kNoConnection);

    startService();
    nm_->addEthernetDevice();
    const QString home = nm_->addProfile(QStringLiteral("Home"));
    const QString intruder = nm_->activate(nm_->addProfile(QStringLiteral("Intruder")));
    frm.tmrConn_Timer();
    EXPECT_EQ(nm_->deactivateCalls(), QStringList{intruder});
    EXPECT_EQ(frm.lblConn->text(), kInterrupted);
    frm.tmrConn_Timer();
    EXPECT_EQ(frm.lblConn->text(), kNoConnection);

    nm_->activate(home);
    frm.tmrConn_Timer();
    EXPECT_EQ(frm.lblConn->text(), activeLabel("Home"));
    EXPECT_EQ(nm_->deactivateCalls(), QStringList{intruder});
}

}  // namespace
