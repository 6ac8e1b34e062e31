// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <memory>

#include "platform/ras.h"

namespace platform::linux_backend {

// NetworkManager when it owns its name on the bus at start, together with the pppds it did not
// start; pppd alone otherwise (also when there is no bus at all). The choice holds for the whole
// run.
std::unique_ptr<RemoteAccess> chooseRemoteAccess(QDBusConnection bus);

// The same on the system bus.
std::unique_ptr<RemoteAccess> chooseRemoteAccess();

// The backend's name for people: "NetworkManager" (with the pppds beside it) or "pppd".
QString remoteAccessName(const RemoteAccess& backend);

// The folder whose files are pppd's connections; empty for a backend that has none.
QString peersFolder(const RemoteAccess& backend);

}  // namespace platform::linux_backend
