// SPDX-License-Identifier: MIT
#include "guard/phonebook.h"

#include "platform/ras_records.h"
#include "platform/record_buffer.h"

namespace guard {

std::vector<std::string> readPhonebook(platform::RemoteAccess& ras) {
    platform::RecordBuffer<platform::RasEntryNameA> buffer;
    buffer.enumerate(
        [&ras](platform::RasEntryNameA* records, std::uint32_t* size, std::uint32_t* count) {
            return ras.RasEnumEntriesA(nullptr, nullptr, records, size, count);
        });
    std::vector<std::string> names;
    names.reserve(buffer.filled().size());
    for (const platform::RasEntryNameA& record : buffer.filled())
        names.push_back(platform::entryName(record.szEntryName));
    return names;
}

}  // namespace guard
