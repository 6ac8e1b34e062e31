// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <string>

#include "platform/linux/nm_profile_settings.h"

namespace platform::linux_backend {

// What a Remote Access profile dials, for people to read, in words that read alike in Italian
// and English:
//   gsm        "*99# (APN web.example)", "*99#", or "APN web.example"
//   cdma       "#777"
//   pppoe      "isp via eth0", "isp", or "PPPoE via eth0" (the parent, else the interface-name)
//   adsl       "pppoa 8/35"
//   bluetooth  the gsm or cdma dial above followed by " via 00:11:22:33:44:55", else the address
//   vpn        the plug-in's gateway (gateway, remote, IPSec gateway, address, host or server)
//   wireguard  the peers' endpoints, ", " between them
// Empty when the profile holds nothing of the kind. Only text that NetworkManager gives as text
// is shown; control and formatting characters, which could break a line or reorder what is
// shown, become U+FFFD, and a text beyond kMaxLength characters is cut, an ellipsis at its end.
class NmReadableDial {
  public:
    static constexpr qsizetype kMaxLength = 100;

    static std::string of(const NmProfileSettings& settings);

  private:
    static QString dialOf(const NmProfileSettings& settings, const QString& type);
    static QString modemDial(const NmProfileSettings& settings);
    static QString pppoeDial(const NmProfileSettings& settings);
    static QString adslDial(const NmProfileSettings& settings);
    static QString bluetoothDial(const NmProfileSettings& settings);
    static QString vpnDial(const NmProfileSettings& settings);
    static QString wireguardDial(const NmProfileSettings& settings);
    static QString readable(const QString& text);
};

}  // namespace platform::linux_backend
