#include "shell/window_showing.h"

#include "shell/frm_main.h"
#include "shell/generale_tray.h"

namespace shell {

// Moves the window between its notification icon and the screen, reading Generale::TrayActive to
// learn whether an icon is really there.
void showAtStart(frmMain& form, bool hidden) {
    if (hidden) {
        Generale::TrayShow(form);
        if (Generale::TrayActive) return;
    }
    form.show();
}

}  // namespace shell
