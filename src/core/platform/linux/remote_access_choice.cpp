// SPDX-License-Identifier: MIT
#include "platform/linux/remote_access_choice.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <algorithm>

#include "platform/linux/mm_remote_access.h"
#include "platform/linux/modem_tty_remote_access.h"
#include "platform/linux/nm_and_pppd_remote_access.h"
#include "platform/linux/nm_dbus_names.h"
#include "platform/linux/nm_remote_access.h"
#include "platform/linux/ppp_remote_access.h"

namespace platform::linux_backend {

namespace {

// A bearer is NetworkManager's own when one of its active connections dials what it dials. The
// modem's signals may overtake NetworkManager's: a bearer that none of the connections mirrored
// dials is looked for again among them as they are now, before it is taken for another's.
MmRemoteAccess::NetworkManagersDial dialsOf(NmRemoteAccess* networkManager) {
    if (networkManager == nullptr) return {};
    return [networkManager](const MmBearerDial& bearer) {
        const auto dialed = [networkManager, &bearer] {
            const std::vector<MmBearerDial> dials = networkManager->connectionBearerDials();
            return std::any_of(dials.begin(), dials.end(), [&bearer](const MmBearerDial& dial) {
                return bearer.isDialOf(dial);
            });
        };
        if (dialed()) return true;
        networkManager->readConnectionsAgain();
        return dialed();
    };
}

}  // namespace

// NetworkManager's connections or pppd's, and ModemManager's beside them where it runs; then the
// processes that hold a modem's port, with the ports ModemManager lists among those watched.
std::unique_ptr<RemoteAccess> chooseRemoteAccess(QDBusConnection bus) {
    QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr;
    std::unique_ptr<RemoteAccess> chosen;
    NmRemoteAccess* networkManager = nullptr;
    if (daemon != nullptr && daemon->isServiceRegistered(nm::kService).value()) {
        auto nm = std::make_unique<NmRemoteAccess>(bus);
        networkManager = nm.get();
        chosen = std::make_unique<NmAndPppdRemoteAccess>(
            std::move(nm),
            std::make_unique<PppRemoteAccess>(
                PppPlaces{}, PppCompany{.listedBeside = NmRemoteAccess::pppdStarter()}));
    } else {
        chosen = std::make_unique<PppRemoteAccess>(
            PppPlaces{},
            PppCompany{.aloneBecause = QCoreApplication::translate(
                           "RemoteAccess", "NetworkManager non è attivo sul bus di sistema")});
    }
    if (!MmRemoteAccess::runsOn(bus)) {
        return std::make_unique<ModemTtyRemoteAccess>(std::move(chosen),
                                                      std::make_unique<ModemPortHolders>());
    }
    auto modemManager = modemManagerBeside(networkManager, std::move(bus));
    MmRemoteAccess* modems = modemManager.get();
    auto guarded = std::make_unique<ModemTtyRemoteAccess>(
        besideModemManager(std::move(chosen), std::move(modemManager)),
        std::make_unique<ModemPortHolders>());
    // The holders' layer owns ModemManager's, which so never tells it after it is gone.
    modems->onPortsRead([tty = guarded.get()](std::vector<std::filesystem::path> nodes) {
        tty->setNamedPorts(std::move(nodes));
    });
    return guarded;
}

std::unique_ptr<MmRemoteAccess> modemManagerBeside(NmRemoteAccess* networkManager,
                                                   QDBusConnection bus) {
    return std::make_unique<MmRemoteAccess>(std::move(bus), dialsOf(networkManager));
}

std::unique_ptr<RemoteAccess> besideModemManager(std::unique_ptr<RemoteAccess> backend,
                                                 std::unique_ptr<MmRemoteAccess> modems) {
    return std::make_unique<NmAndPppdRemoteAccess>(std::move(backend), std::move(modems),
                                                   NmAndPppdRemoteAccess::Naming::Both);
}

std::unique_ptr<RemoteAccess> chooseRemoteAccess() {
    return chooseRemoteAccess(QDBusConnection::systemBus());
}

}  // namespace platform::linux_backend
