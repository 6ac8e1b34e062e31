// SPDX-License-Identifier: MIT
#include "shell/hand_cursor.h"

#include <QPixmap>

#include "shell/pictures.h"

namespace shell {

QCursor handCursor() {
    // Built on the first call rather than at program load, because a QPixmap needs the
    // QGuiApplication to exist already.
    static const QCursor cursor(QPixmap(QString::fromLatin1(pictures::kHandPointer)),
                                pictures::kHandHotspotX, pictures::kHandHotspotY);
    return cursor;
}

}  // namespace shell
