// SPDX-License-Identifier: MIT
#include "shell/window_system.h"

namespace shell {

bool compositorPlacesWindows(QStringView platformName) {
    return platformName.startsWith(u"wayland");
}

}  // namespace shell
