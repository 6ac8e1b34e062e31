// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "platform/linux/nm_profile_settings.h"

namespace platform::linux_backend {

// The dial identity of a Remote Access profile: the SHA-256, in 64 lowercase hexadecimal digits,
// of a canonical form of its UUID, its type, its interface-name and the settings of its type
// that decide the far end:
//   gsm        number apn username network-id sim-id device-id auto-config initial-eps-bearer-apn
//   cdma       number username
//   pppoe      service parent
//   adsl       protocol vpi vci
//   bluetooth  bdaddr type, and the gsm and cdma settings above, which a dial-up profile carries
//   vpn        service-type and the whole of data (the plug-in's gateway, remote, ...)
//   wireguard  each peer's public-key and endpoint, whatever the order of the peers
// Every one of them counts whatever its D-Bus type and content, and one that is missing counts
// as missing, unlike any value; whatever else the profile holds (its id, timestamp, autoconnect,
// routes, addresses, a peer's allowed-ips) changes nothing. The secrets are no part of it: they
// are never asked for.
class NmDialIdentity {
  public:
    static std::string of(const NmProfileSettings& settings);
};

}  // namespace platform::linux_backend
