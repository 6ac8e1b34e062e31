// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "platform/ras.h"

namespace guard {

// An active connection as one check lists it: its handle, its entry's name and the dial
// identity the service gives it.
struct ListedConnection {
    platform::RasHandle handle;
    std::string name;
    std::string identity;
};

}  // namespace guard
