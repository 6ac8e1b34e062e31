#include "platform/linux/remote_access_choice.h"

#include <gtest/gtest.h>

#include "platform/linux/nm_remote_access.h"
#include "platform/linux/ppp_remote_access.h"
#include "platform/network_manager_test.h"

namespace {

using platform::linux_backend::chooseRemoteAccess;
using RemoteAccessChoiceTest = NetworkManagerTest;

template <typename Backend>
bool isA(const std::unique_ptr<platform::RemoteAccess>& ras) {
    return dynamic_cast<Backend*>(ras.get()) != nullptr;
}

TEST_F(RemoteAccessChoiceTest, NetworkManagerWhenItOwnsItsNameElsePppd) {
    EXPECT_TRUE(isA<platform::linux_backend::NmRemoteAccess>(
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

}  // namespace
