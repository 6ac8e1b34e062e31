// SPDX-License-Identifier: MIT
#include "platform/linux/remote_access_choice.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>

#include "platform/linux/nm_and_pppd_remote_access.h"
#include "platform/linux/nm_dbus_names.h"
#include "platform/linux/nm_remote_access.h"
#include "platform/linux/ppp_remote_access.h"

namespace platform::linux_backend {

std::unique_ptr<RemoteAccess> chooseRemoteAccess(QDBusConnection bus) {
    QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr;
    if (daemon != nullptr && daemon->isServiceRegistered(nm::kService).value()) {
        return std::make_unique<NmAndPppdRemoteAccess>(
            std::make_unique<NmRemoteAccess>(std::move(bus)),
            std::make_unique<PppRemoteAccess>(
                PppPlaces{}, PppCompany{.listedBeside = NmRemoteAccess::pppdStarter()}));
    }
    return std::make_unique<PppRemoteAccess>(
        PppPlaces{},
        PppCompany{.aloneBecause = QCoreApplication::translate(
                       "RemoteAccess", "NetworkManager non è attivo sul bus di sistema")});
}

std::unique_ptr<RemoteAccess> chooseRemoteAccess() {
    return chooseRemoteAccess(QDBusConnection::systemBus());
}

}  // namespace platform::linux_backend
