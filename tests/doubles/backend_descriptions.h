// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include "platform/remote_access_description.h"

namespace doubles {

// The backends as they describe themselves in Italian, for the window's tests; the backends'
// own tests hold them to these.
inline platform::RemoteAccessDescription networkManagerDescription() {
    return {QStringLiteral("NetworkManager"), {}, {}};
}

// pppd alone, where NetworkManager does not run.
inline platform::RemoteAccessDescription pppdDescription(
    const QString& peers = QStringLiteral("/etc/ppp/peers")) {
    return {QStringLiteral("pppd"), QStringLiteral("connessioni in ") + peers,
            QStringLiteral("NetworkManager non è attivo sul bus di sistema e ") + peers +
                QStringLiteral(" non contiene connessioni")};
}

}  // namespace doubles
