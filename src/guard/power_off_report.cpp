// SPDX-License-Identifier: MIT
#include "guard/power_off_report.h"

#include "platform/power.h"

namespace guard {

QString powerOffReason(std::uint32_t error) {
    switch (error) {
        case platform::kErrorAccessDenied:
            return QStringLiteral("rifiutato dal sistema");
        case platform::kErrorPrivilegeNotHeld:
            return QStringLiteral("privilegio di spegnimento non attivo");
        case platform::kErrorServiceNotActive:
            return QStringLiteral("servizio di spegnimento non disponibile");
        default:
            return QStringLiteral("errore %1").arg(error);
    }
}

}  // namespace guard
