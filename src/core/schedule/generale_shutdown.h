// SPDX-License-Identifier: MIT
#pragma once

#include "platform/power.h"

// The shutdown procedures of the module Generale. They keep no state, show nothing and act on
// no result; the calls, their order and their arguments are fixed.
namespace Generale {

// True exactly when the system reports the NT platform (dwPlatformId 2); a failed query is false.
bool VersIsNT(platform::Power& power);

// Enables "SeShutdownPrivilege" in the access token of the program's own process, then closes
// the token handle.
void PrivShut(platform::Power& power);

// Asks the system to shut down: flags 5 (shutdown, forced) or 1, after PrivShut on NT. Answers
// whether the system took the request, for the record of events; nothing else looks at it.
bool ShutComp(platform::Power& power, bool Force);

}  // namespace Generale
