// SPDX-License-Identifier: MIT
#include "platform/linux/remote_access_choice.h"

#include <QDBusConnectionInterface>

#include "platform/linux/nm_and_pppd_remote_access.h"
#include "platform/linux/nm_remote_access.h"
#include "platform/linux/ppp_remote_access.h"

namespace platform::linux_backend {

std::unique_ptr<RemoteAccess> chooseRemoteAccess(QDBusConnection bus) {
    QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr;
    if (daemon != nullptr &&
        daemon->isServiceRegistered(QStringLiteral("org.freedesktop.NetworkManager")).value()) {
        return std::make_unique<NmAndPppdRemoteAccess>(
            std::make_unique<NmRemoteAccess>(std::move(bus)),
            std::make_unique<PppRemoteAccess>(PppPlaces{},
                                              PppRemoteAccess::NetworkManagersPppds::LeftOut));
    }
    return std::make_unique<PppRemoteAccess>();
}

std::unique_ptr<RemoteAccess> chooseRemoteAccess() {
    return chooseRemoteAccess(QDBusConnection::systemBus());
}

QString remoteAccessName(const RemoteAccess& backend) {
    if (dynamic_cast<const NmAndPppdRemoteAccess*>(&backend) != nullptr ||
        dynamic_cast<const NmRemoteAccess*>(&backend) != nullptr) {
        return QStringLiteral("NetworkManager");
    }
    if (dynamic_cast<const PppRemoteAccess*>(&backend) != nullptr) return QStringLiteral("pppd");
    return QStringLiteral("sconosciuto");
}

QString peersFolder(const RemoteAccess& backend) {
    const auto* ppp = dynamic_cast<const PppRemoteAccess*>(&backend);
    return ppp != nullptr ? QString::fromStdString(ppp->peersFolder().string()) : QString();
}

}  // namespace platform::linux_backend
