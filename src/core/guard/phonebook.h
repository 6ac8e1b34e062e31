// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "platform/ras.h"

namespace guard {

// The entry names of the phonebook, in the order the service gives them. The first call offers
// 256 records; when the service asks for more room it is called again with the size it named,
// so every entry is read and no record is read beyond the buffer.
std::vector<std::string> readPhonebook(platform::RemoteAccess& ras);

}  // namespace guard
