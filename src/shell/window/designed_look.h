// SPDX-License-Identifier: MIT
#pragma once

#include <QPalette>

class QWidget;

namespace shell {

// The colours the window is drawn in wherever a control does not set its own: black text on
// light controls, white text boxes and list. They are the same under every desktop theme.
QPalette designedPalette();

// Gives a window the designed palette and one style of its own, Fusion, set on the window and
// on every control in it, so that neither a dark palette nor another style of the desktop can
// reach a single control and leave the window half in its design and half in the theme.
// Called once the window's controls exist: a widget's style does not pass to its children.
void applyDesignedLook(QWidget& window);

}  // namespace shell
