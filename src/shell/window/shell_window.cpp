// SPDX-License-Identifier: MIT
// How the window is known to the shell layer: its handle, its icon's handle, and what the shell
// may do with it.

#include "platform/window_handles.h"
#include "window/frm_main.h"
#include "window/generale_tray.h"
#include "window/twips.h"

namespace {

// The tray host left while the window hid behind its icon: the window comes back minimised, so
// the window list or taskbar can restore it, instead of staying hidden with no way back.
void bringBackMinimised(frmMain& form) {
    Generale::TrayHide(form);
    form.showMinimized();
}

platform::ShellWindow shellWindowOf(frmMain& form) {
    return {
        .mouseMove =
            [&form](std::int32_t x, std::int32_t y) {
                form.Form_MouseMove(0, 0, static_cast<float>(shell::toTwips(x)),
                                    static_cast<float>(shell::toTwips(y)));
            },
        .iconLost = [&form] { bringBackMinimised(form); },
        .exitProgram = [&form] { form.cmdExit_Click(); },
        .showHistory = [&form] { form.showHistory(); },
    };
}

}  // namespace

platform::Hwnd frmMain::hWnd() const {
    auto& handles = platform::WindowHandles::instance();
    if (const auto known = handles.find(this)) return *known;
    // Made on first use, as QWidget::winId() makes the native window; a form is never const.
    auto& form = const_cast<frmMain&>(*this);
    return handles.add(form, shellWindowOf(form));
}

platform::Hicon frmMain::iconHandle() const {
    return platform::WindowHandles::instance().iconHandle(windowIcon());
}
