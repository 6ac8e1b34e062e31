// SPDX-License-Identifier: MIT
#include "platform/linux/remote_access_choice.h"

#include <gtest/gtest.h>

#include "doubles/backend_descriptions.h"
#include "platform/linux/modem_tty_remote_access.h"
#include "platform/linux/nm_and_pppd_remote_access.h"
#include "platform/linux/nm_remote_access.h"
#include "platform/linux/ppp_remote_access.h"
#include "platform/modem_manager_mock.h"
#include "platform/network_manager_test.h"

namespace {

using platform::linux_backend::chooseRemoteAccess;
using RemoteAccessChoiceTest = NetworkManagerTest;

// Every choice lists the holders of the modem ports beside the connections of its backend.
template <typename Backend>
bool isA(const std::unique_ptr<platform::RemoteAccess>& ras) {
    const auto* ports =
        dynamic_cast<const platform::linux_backend::ModemTtyRemoteAccess*>(ras.get());
    return ports != nullptr && dynamic_cast<const Backend*>(&ports->other()) != nullptr;
}

// NetworkManager comes with the pppds it did not start, which anyone may start beside it.
TEST_F(RemoteAccessChoiceTest, NetworkManagerAndPppdsWhenItOwnsItsNameElsePppd) {
    EXPECT_TRUE(isA<platform::linux_backend::NmAndPppdRemoteAccess>(
        chooseRemoteAccess(QDBusConnection::systemBus())));

    stopService();
    EXPECT_TRUE(isA<platform::linux_backend::PppRemoteAccess>(
        chooseRemoteAccess(QDBusConnection::systemBus())));
}

TEST_F(RemoteAccessChoiceTest, PppdWhenThereIsNoBus) {
    const QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/dialsentry-test-bus"), QStringLiteral("nowhere"));
    // Were this connection up, the choice below would say nothing about a missing bus.
    ASSERT_FALSE(nowhere.isConnected());

    EXPECT_TRUE(isA<platform::linux_backend::PppRemoteAccess>(chooseRemoteAccess(nowhere)));
}

// Each backend names itself for the record and the information panel, and says what it guards.
TEST_F(RemoteAccessChoiceTest, EachBackendDescribesItself) {
    EXPECT_EQ(chooseRemoteAccess(QDBusConnection::systemBus())->description(),
              doubles::networkManagerDescription());

    stopService();
    EXPECT_EQ(chooseRemoteAccess(QDBusConnection::systemBus())->description(),
              doubles::pppdDescription());
}

// pppd's folder is its own, whatever it is; why it guards alone is what the choice tells it.
TEST_F(RemoteAccessChoiceTest, PppdTellsItsOwnFolderAndWhyItIsAlone) {
    using platform::linux_backend::PppCompany;
    using platform::linux_backend::PppPlaces;
    using platform::linux_backend::PppRemoteAccess;
    const QString folder = QStringLiteral("/tmp/peers <b>folder</b>");
    const PppPlaces places{.peers = folder.toStdString()};
    const QString alone = QStringLiteral("NetworkManager non è attivo sul bus di sistema");
    EXPECT_EQ(PppRemoteAccess(places, PppCompany{.aloneBecause = alone}).description(),
              doubles::pppdDescription(folder));
    EXPECT_EQ(PppRemoteAccess(places).description().nothingToGuard,
              folder + QStringLiteral(" non contiene connessioni"));
    EXPECT_EQ(PppRemoteAccess(
                  places, PppCompany{.listedBeside =
                                         platform::linux_backend::NmRemoteAccess::pppdStarter()})
                  .description()
                  .nothingToGuard,
              folder + QStringLiteral(" non contiene connessioni"));
}

// ModemManager, when it owns its name, is guarded beside either backend and named with it; pppd
// still tells its folder, and with ModemManager beside it there is always something to guard.
TEST_F(RemoteAccessChoiceTest, ModemManagerBesideEitherBackendWhenItOwnsItsName) {
    QString error;
    ASSERT_FALSE(bus_->startTemplate(ModemManagerMock::templatePath(), {}, &error).isEmpty())
        << error.toStdString();
    EXPECT_EQ(chooseRemoteAccess(QDBusConnection::systemBus())->description(),
              (platform::RemoteAccessDescription{
                  QStringLiteral("NetworkManager e ModemManager"), {}, {}}));

    stopService();
    EXPECT_EQ(chooseRemoteAccess(QDBusConnection::systemBus())->description(),
              (platform::RemoteAccessDescription{
                  QStringLiteral("pppd e ModemManager"), doubles::pppdDescription().guards, {}}));

    bus_->stopTemplate(ModemManagerMock::templatePath());
    EXPECT_EQ(chooseRemoteAccess(QDBusConnection::systemBus())->description(),
              doubles::pppdDescription());
}

}  // namespace
