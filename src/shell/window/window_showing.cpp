// SPDX-License-Identifier: MIT
#include "window/window_showing.h"

#include "platform/window_handles.h"
#include "window/frm_main.h"
#include "window/generale_tray.h"

namespace shell {

void showAtStart(frmMain& form, bool hidden) {
    if (hidden) {
        Generale::TrayShow(form);
        if (Generale::TrayActive) return;
    }
    form.show();
}

void bringToFront(frmMain& form) {
    if (Generale::TrayActive) {
        const auto window = platform::WindowHandles::instance().window(form.hWnd());
        if (window && window->mouseMove) window->mouseMove(platform::kWmLButtonDown, 0);
    } else {
        form.setWindowState(form.windowState() & ~Qt::WindowMinimized);
        form.show();
    }
    form.raise();
    form.activateWindow();
}

}  // namespace shell
