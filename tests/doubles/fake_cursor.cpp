// SPDX-License-Identifier: MIT
#include "doubles/fake_cursor.h"

namespace doubles {

// Fills in `position` whatever `answer` is, so even a failing answer moves the point.
std::int32_t FakeCursor::GetCursorPos(platform::Point* point) {
    ++reads;
    *point = position;
    return answer;
}

}  // namespace doubles
