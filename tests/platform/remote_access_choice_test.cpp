// SPDX-License-Identifier: MIT
#include "platform/linux/remote_access_choice.h"

#include <gtest/gtest.h>

#include "doubles/fake_remote_access.h"
#include "platform/linux/modem_tty_remote_access.h"
#include "platform/linux/nm_and_pppd_remote_access.h"
#include "platform/linux/ppp_remote_access.h"
#include "platform/network_manager_test.h"

namespace {

using platform::linux_backend::chooseRemoteAccess;
using platform::linux_backend::peersFolder;
using platform::linux_backend::remoteAccessName;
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
    ASSERT_FALSE(nowhere.isConnected());

    EXPECT_TRUE(isA<platform::linux_backend::PppRemoteAccess>(chooseRemoteAccess(nowhere)));
}

// The start of a run is recorded with the backend's name.
TEST_F(RemoteAccessChoiceTest, EachBackendIsNamedForTheRecord) {
    EXPECT_EQ(remoteAccessName(*chooseRemoteAccess(QDBusConnection::systemBus())),
              QStringLiteral("NetworkManager"));

    stopService();
    EXPECT_EQ(remoteAccessName(*chooseRemoteAccess(QDBusConnection::systemBus())),
              QStringLiteral("pppd"));

    EXPECT_EQ(remoteAccessName(doubles::FakeRemoteAccess()), QStringLiteral("sconosciuto"));
}

// The information panel names pppd's folder, and only pppd's.
TEST_F(RemoteAccessChoiceTest, OnlyPppdHasAPeersFolder) {
    EXPECT_EQ(peersFolder(*chooseRemoteAccess(QDBusConnection::systemBus())), QString());

    stopService();
    EXPECT_EQ(peersFolder(*chooseRemoteAccess(QDBusConnection::systemBus())),
              QStringLiteral("/etc/ppp/peers"));
    EXPECT_EQ(peersFolder(platform::linux_backend::PppRemoteAccess(
                  platform::linux_backend::PppPlaces{.peers = "/tmp/peers folder"})),
              QStringLiteral("/tmp/peers folder"));
    EXPECT_EQ(peersFolder(doubles::FakeRemoteAccess()), QString());
}

}  // namespace
