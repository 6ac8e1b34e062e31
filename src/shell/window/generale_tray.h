// SPDX-License-Identifier: MIT
#pragma once

#include "platform/shellapi.h"

class frmMain;

namespace Generale {

// The one notification-icon record of the program, filled afresh by TrayShow and TrayHide.
extern platform::NotifyIconDataA TrayData;
// True while the window is hidden behind its notification icon.
extern bool TrayActive;

// Puts the window's icon, with its caption as tooltip, into the notification area.
void TrayShow(frmMain& form);
// Takes the window's icon out of the notification area.
void TrayHide(frmMain& form);

}  // namespace Generale
