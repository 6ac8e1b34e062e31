// SPDX-License-Identifier: MIT
// Dragging the borderless window by its title bar. While a button is held on cmdMove, tmrMove
// runs every 10 ms and keeps the point first pressed under the cursor. The timer's interval is
// the drag state and its tag the grab offset: five digits of X then five of Y, in twips.
// Where the compositor places the windows (Wayland), a window cannot move itself and the press
// hands the drag to the compositor instead.

#include <QWindow>
#include <cmath>

#include "window/frm_main.h"
#include "window/twips.h"
#include "window/window_system.h"

namespace {

constexpr int kDragTickMs = 10;
constexpr int kOffsetDigits = 5;

// A number in the picture "00000": rounded, with leading zeros to five digits.
QString fiveDigits(float twips) {
    return QStringLiteral("%1").arg(std::lround(twips), kOffsetDigits, 10, QLatin1Char('0'));
}

// Left and top in twips; the size stays as it is.
void moveFormTwips(frmMain& form, int left, int top) {
    QRect twips = shell::twipsGeometry(&form);
    twips.moveTo(left, top);
    form.setProperty(shell::kTwipsProperty, twips);
    form.move(shell::toPixels(left), shell::toPixels(top));
}

}  // namespace

void frmMain::cmdMove_MouseDown(int /*Button*/, int /*Shift*/, float X, float Y) {
    if (shell::compositorPlacesWindows(services_.platformName)) {
        if (QWindow* window = windowHandle()) window->startSystemMove();
        return;
    }
    tmrMove->Tag = fiveDigits(X) + fiveDigits(Y);
    tmrMove->setInterval(kDragTickMs);
}

void frmMain::cmdMove_MouseUp(int /*Button*/, int /*Shift*/, float /*X*/, float /*Y*/) {
    tmrMove->setInterval(0);
}

void frmMain::tmrMove_Timer() {
    services_.runtime.doEvents();
    platform::Point cursor{0, 0};
    services_.cursor.GetCursorPos(&cursor);
    const int offsetX = tmrMove->Tag.mid(0, kOffsetDigits).toInt();
    const int offsetY = tmrMove->Tag.mid(kOffsetDigits, kOffsetDigits).toInt();
    // The factor is fixed at 15 twips a pixel, whatever the screen.
    moveFormTwips(*this, cursor.x * shell::kTwipsPerPixel - offsetX,
                  cursor.y * shell::kTwipsPerPixel - offsetY);
}
