// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace platform::linux_backend {

// Sets network links down through the kernel's routing socket (rtnetlink), as `ip link set
// NAME down` does. The kernel allows it to a process with CAP_NET_ADMIN only.
class LinkSwitch {
  public:
    // Sets the link of this interface index down: kRasSuccess once the kernel has done it,
    // kRasAccessDenied when it refused this process, kRasInvalidHandle when the link is gone,
    // kRasServiceUnavailable when the kernel could not be asked.
    static std::uint32_t setDown(int index);
    // Whether this process may set links down: CAP_NET_ADMIN is in its effective set.
    static bool permitted();
};

}  // namespace platform::linux_backend
