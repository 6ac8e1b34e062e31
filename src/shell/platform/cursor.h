// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace platform {

struct Point {
    std::int32_t x;
    std::int32_t y;
};

class Cursor {
  public:
    virtual ~Cursor() = default;

    // The cursor's position on the screen, in pixels.
    virtual std::int32_t GetCursorPos(Point* point) = 0;
};

}  // namespace platform
