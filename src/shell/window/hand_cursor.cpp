// SPDX-License-Identifier: MIT
#include "window/hand_cursor.h"

#include <QPixmap>

#include "window/pictures.h"

namespace shell {

QCursor handCursor() {
    static const QCursor cursor(QPixmap(QString::fromLatin1(pictures::kHandPointer)),
                                pictures::kHandHotspotX, pictures::kHandHotspotY);
    return cursor;
}

}  // namespace shell
