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

}  // namespace platform::linux_backend
