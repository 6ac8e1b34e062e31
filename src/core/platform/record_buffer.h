// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/ras.h"

namespace platform {

// The records of one of the service's enumerations, kept from one call to the next so that a
// query costs no allocation and no zero-filling of the whole buffer. Each call sets record 0's
// dwSize, offers the whole buffer and presets the count to 0. When the service asks for more
// room the buffer grows to the size it named and the call is made again, so that no record is
// ever missed or read beyond the buffer. A call that still fails fills nothing.
template <typename Record>
class RecordBuffer {
  public:
    static constexpr std::uint32_t kInitialRecords = 256;
    // A service that names a larger size, or keeps asking for more, is not followed further.
    static constexpr std::uint32_t kMaxRecords = 65536;
    static constexpr int kMaxAttempts = 4;

    // Makes the call, as call(records, &sizeInBytes, &count), and answers its result.
    template <typename Call>
    std::uint32_t enumerate(Call&& call) {
        std::uint32_t result = kRasBufferTooSmall;
        for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
            records_[0].dwSize = sizeof(Record);
            std::uint32_t size = capacityBytes();
            count_ = 0;
            result = call(records_.data(), &size, &count_);
            if (result != kRasBufferTooSmall || !grow(size)) break;
        }
        if (result != kRasSuccess) count_ = 0;
        return result;
    }

    // The records the last call filled.
    std::span<const Record> filled() const {
        return {records_.data(), std::min<std::size_t>(count_, records_.size())};
    }

  private:
    std::uint32_t capacityBytes() const {
        return static_cast<std::uint32_t>(records_.size() * sizeof(Record));
    }

    bool grow(std::uint32_t neededBytes) {
        const std::size_t needed = (neededBytes + sizeof(Record) - 1) / sizeof(Record);
        if (needed <= records_.size() || needed > kMaxRecords) return false;
        records_.resize(needed);
        return true;
    }

    std::vector<Record> records_ = std::vector<Record>(kInitialRecords);
    std::uint32_t count_ = 0;
};

}  // namespace platform
