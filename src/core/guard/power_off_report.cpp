// SPDX-License-Identifier: MIT
#include "guard/power_off_report.h"

#include <QCoreApplication>

#include "guard/status.h"
#include "platform/power.h"

namespace guard {
namespace {

const char* reasonSource(std::uint32_t error) {
    switch (error) {
        case platform::kErrorAccessDenied:
            return QT_TRANSLATE_NOOP("guard", "rifiutato dal sistema");
        case platform::kErrorPrivilegeNotHeld:
            return QT_TRANSLATE_NOOP("guard", "privilegio di spegnimento non attivo");
        case platform::kErrorServiceNotActive:
            return QT_TRANSLATE_NOOP("guard", "servizio di spegnimento non disponibile");
        default:
            return QT_TRANSLATE_NOOP("guard", "errore %1");
    }
}

}  // namespace

QString powerOffReason(std::uint32_t error) {
    return withNumber(QString::fromUtf8(reasonSource(error)), error);
}

QString shownPowerOffReason(std::uint32_t error) {
    return withNumber(QCoreApplication::translate("guard", reasonSource(error)), error);
}

}  // namespace guard
