// SPDX-License-Identifier: MIT
// The window's side of the notification icon: minimising hides it behind the icon, a left press
// on the icon brings it back, and a close takes the icon away first.

#include "window/frm_main.h"
#include "window/generale_tray.h"

namespace {

// A left-button press on the icon, as the shell reports it: message 513 at 15 twips a pixel.
constexpr float kIconLeftPressX = 7695.0F;

}  // namespace

void frmMain::Form_Resize() {
    if (!windowState().testFlag(Qt::WindowMinimized)) return;
    Generale::TrayShow(*this);
    // Hidden only behind an icon the shell took: with no tray to show one, the window stays
    // minimised where the window list or taskbar can restore it.
    if (Generale::TrayActive) hide();
}

void frmMain::Form_MouseMove(int /*Button*/, int /*Shift*/, float X, float /*Y*/) {
    if (!Generale::TrayActive) return;
    if (X != kIconLeftPressX) return;
    setWindowState(Qt::WindowNoState);
    show();
    Generale::TrayHide(*this);
}

void frmMain::Form_QueryUnload(int& /*Cancel*/, int /*UnloadMode*/) {
    Generale::TrayHide(*this);
}
