// SPDX-License-Identifier: MIT
#include "guard/hang_up_report.h"

namespace guard {

QString hangUpCauseKey(HangUpCause cause) {
    switch (cause) {
        case HangUpCause::Unauthorized:
            return QStringLiteral("unauthorized");
        case HangUpCause::Scheduled:
            return QStringLiteral("scheduled");
        case HangUpCause::Requested:
            return QStringLiteral("requested");
    }
    return {};
}

}  // namespace guard
