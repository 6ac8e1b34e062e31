// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <memory>

#include "platform/ras.h"

namespace platform::linux_backend {

// NetworkManager when it owns its name on the bus at start, together with the pppds it did not
// start; pppd alone otherwise (also when there is no bus at all). Beside either, ModemManager's
// bearers, calls and messages when it owns its name on the bus at start. The choice holds for the
// whole run. Beside them all, the processes that hold a modem's port open (see
// ModemTtyRemoteAccess).
std::unique_ptr<RemoteAccess> chooseRemoteAccess(QDBusConnection bus);

// The same on the system bus.
std::unique_ptr<RemoteAccess> chooseRemoteAccess();

class MmRemoteAccess;
class NmRemoteAccess;

// ModemManager's bearers, calls and messages on `bus`; a bearer that dials what one of
// `networkManager`'s connections dials is that connection's own.
std::unique_ptr<MmRemoteAccess> modemManagerBeside(NmRemoteAccess* networkManager,
                                                   QDBusConnection bus);

// `backend` with `modems` beside it, listed after it and named with it ("NetworkManager e
// ModemManager").
std::unique_ptr<RemoteAccess> besideModemManager(std::unique_ptr<RemoteAccess> backend,
                                                 std::unique_ptr<MmRemoteAccess> modems);

}  // namespace platform::linux_backend
