// SPDX-License-Identifier: MIT
#include "window/window_system.h"

namespace shell {

bool compositorPlacesWindows(QStringView platformName) {
    return platformName.startsWith(u"wayland");
}

}  // namespace shell
