// SPDX-License-Identifier: MIT
#pragma once

#include <QVariantMap>
#include <optional>
#include <string>

#include "platform/linux/nm_profile_settings.h"

namespace platform::linux_backend {

// What a modem's data bearer dials: its APN, number and user, as ModemManager reports a
// connected bearer's Properties and as a NetworkManager mobile broadband profile asks for them
// (gsm: apn, number, username; cdma: number, username; bluetooth: either of the two). A value
// that is not text counts as missing, and missing is the same as empty. The password is never
// part of it.
struct MmBearerDial {
    std::string apn;
    std::string number;
    std::string user;

    // The dial of a NetworkManager profile's settings; nothing for a profile that dials no modem.
    static std::optional<MmBearerDial> ofProfile(const NmProfileSettings& settings);
    // The dial of a bearer's Properties (a{sv}: "apn", "number", "user").
    static MmBearerDial ofBearer(const QVariantMap& properties);

    // Whether a bearer of this dial is what `profile` dials: the same APN and user, and the same
    // number where the bearer has one (ModemManager leaves the number out of the 3GPP bearers
    // NetworkManager connects, which dial by APN alone).
    bool isDialOf(const MmBearerDial& profile) const;

    friend bool operator==(const MmBearerDial&, const MmBearerDial&) = default;
};

}  // namespace platform::linux_backend
