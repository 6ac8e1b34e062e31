// SPDX-License-Identifier: MIT
#include "platform/ras_records.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool breaksALine(char c) {
    return c == '\r' || c == '\n' || c == '\0';
}

bool isUtf8Continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

template <typename Record>
std::uint32_t checkBuffer(const Record* records, std::size_t count, std::uint32_t* sizeInBytes,
                          std::uint32_t* countOut) {
    if (records == nullptr || sizeInBytes == nullptr || countOut == nullptr ||
        records->dwSize != sizeof(Record)) {
        return kRasInvalidSize;
    }
    const auto needed = static_cast<std::uint64_t>(count) * sizeof(Record);
    if (needed > *sizeInBytes) {
        *sizeInBytes = static_cast<std::uint32_t>(needed);
        *countOut = static_cast<std::uint32_t>(count);
        return kRasBufferTooSmall;
    }
    return kRasSuccess;
}

void copyName(const std::string& name, char (&field)[kEntryNameBytes]) {
    const std::string entryName = toEntryName(name);
    std::memset(field, 0, sizeof field);
    std::memcpy(field, entryName.data(), entryName.size());
}

}  // namespace

std::string toEntryName(std::string_view backendName) {
    std::string name;
    name.reserve(std::min(backendName.size(), kEntryNameMaxLength + 1));
    for (char c : backendName) {
        if (name.size() > kEntryNameMaxLength) break;
        if (breaksALine(c)) {
            name += kReplacement;
        } else {
            name += c;
        }
    }
    if (name.size() > kEntryNameMaxLength) {
        std::size_t cut = kEntryNameMaxLength;
        while (cut > 0 && isUtf8Continuation(name[cut])) --cut;
        name.resize(cut);
    }
    return name;
}

bool fitsEntryName(std::string_view backendName) {
    std::size_t bytes = 0;
    for (const char c : backendName) bytes += breaksALine(c) ? kReplacement.size() : 1;
    return bytes <= kEntryNameMaxLength;
}

std::string entryName(const char (&field)[kEntryNameBytes]) {
    return std::string(field, strnlen(field, kEntryNameMaxLength));
}

std::uint32_t fillEntryNames(const std::vector<std::string>& names, RasEntryNameA* entries,
                             std::uint32_t* sizeInBytes, std::uint32_t* entryCount) {
    const std::uint32_t result = checkBuffer(entries, names.size(), sizeInBytes, entryCount);
    if (result != kRasSuccess) return result;
    for (std::size_t i = 0; i < names.size(); ++i) {
        entries[i].dwSize = sizeof(RasEntryNameA);
        copyName(names[i], entries[i].szEntryName);
    }
    *entryCount = static_cast<std::uint32_t>(names.size());
    return kRasSuccess;
}

std::uint32_t fillConnections(const std::vector<ActiveConnection>& connections, RasConnA* records,
                              std::uint32_t* sizeInBytes, std::uint32_t* connectionCount) {
    const std::uint32_t result =
        checkBuffer(records, connections.size(), sizeInBytes, connectionCount);
    if (result != kRasSuccess) return result;
    for (std::size_t i = 0; i < connections.size(); ++i) {
        records[i].dwSize = sizeof(RasConnA);
        records[i].hrasconn = connections[i].handle;
        copyName(connections[i].name, records[i].szEntryName);
    }
    *connectionCount = static_cast<std::uint32_t>(connections.size());
    return kRasSuccess;
}

}  // namespace platform
