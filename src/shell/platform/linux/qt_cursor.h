// SPDX-License-Identifier: MIT
#pragma once

#include "platform/cursor.h"

namespace platform::linux_backend {

// The cursor layer on a Linux desktop: Qt's global cursor position, in screen pixels.
class QtCursor final : public Cursor {
  public:
    std::int32_t GetCursorPos(Point* point) override;
};

}  // namespace platform::linux_backend
