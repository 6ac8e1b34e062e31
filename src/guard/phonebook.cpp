#include "guard/phonebook.h"

#include <algorithm>
#include <cstring>

namespace guard {
namespace {

// A service that keeps asking for more room is not followed forever.
constexpr int kMaxAttempts = 4;

}  // namespace

std::string entryName(const char (&field)[platform::kEntryNameBytes]) {
    return std::string(field, strnlen(field, platform::kEntryNameMaxLength));
}

std::vector<std::string> readPhonebook(platform::RemoteAccess& ras) {
    std::uint32_t records = kBufferRecords;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        std::vector<platform::RasEntryNameA> buffer(records);
        buffer[0].dwSize = sizeof(platform::RasEntryNameA);
        std::uint32_t size = buffer[0].dwSize * records;
        std::uint32_t count = 0;
        const std::uint32_t result =
            ras.RasEnumEntriesA(nullptr, nullptr, buffer.data(), &size, &count);
        if (result == platform::kRasBufferTooSmall && size > buffer[0].dwSize * records) {
            records = (size + buffer[0].dwSize - 1) / buffer[0].dwSize;
            continue;
        }
        std::vector<std::string> names;
        const std::uint32_t filled = std::min(count, records);
        names.reserve(filled);
        for (std::uint32_t i = 0; i < filled; ++i)
            names.push_back(entryName(buffer[i].szEntryName));
        return names;
    }
    return {};
}

}  // namespace guard
