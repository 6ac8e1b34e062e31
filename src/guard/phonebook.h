#pragma once

#include <string>
#include <vector>

#include "platform/ras.h"

namespace guard {

inline constexpr std::uint32_t kBufferRecords = 256;

// The entry names of the phonebook, in the order the service gives them. The first call offers
// 256 records; when the service asks for more room it is called again with the size it named,
// so every entry is read and no record is read beyond the buffer.
std::vector<std::string> readPhonebook(platform::RemoteAccess& ras);

// The name held by a record's fixed field: its bytes up to the first zero, at most 256.
std::string entryName(const char (&field)[platform::kEntryNameBytes]);

}  // namespace guard
