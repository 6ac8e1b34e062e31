// SPDX-License-Identifier: MIT
#include "platform/linux/qt_cursor.h"

#include <QCursor>

namespace platform::linux_backend {

std::int32_t QtCursor::GetCursorPos(Point* point) {
    if (point == nullptr) return 0;
    const QPoint position = QCursor::pos();
    *point = {position.x(), position.y()};
    return 1;
}

}  // namespace platform::linux_backend
