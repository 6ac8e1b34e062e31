// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "platform/cursor.h"

namespace doubles {

// A cursor that stands where the test puts it and counts how often it was read.
class FakeCursor final : public platform::Cursor {
  public:
    platform::Point position{0, 0};
    std::int32_t answer = 1;
    int reads = 0;

    std::int32_t GetCursorPos(platform::Point* point) override;
};

}  // namespace doubles
