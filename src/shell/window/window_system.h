// SPDX-License-Identifier: MIT
#pragma once

#include <QStringView>

namespace shell {

// Whether the window system keeps the placing of windows to itself, as a Wayland compositor
// does: a window's own move is ignored there, so a drag must be handed to the compositor when
// the button goes down. The platform is named as QGuiApplication::platformName() names it
// ("wayland", "wayland-egl", "xcb", "offscreen", ...).
bool compositorPlacesWindows(QStringView platformName);

}  // namespace shell
