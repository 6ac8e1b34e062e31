// SPDX-License-Identifier: MIT
#pragma once

class frmMain;

namespace shell {

// Shows the loaded window at start; hidden=true (for autostart) hides it behind its notification
// icon instead, as minimising does, when the desktop has a tray to show the icon, and shows it as
// usual when it has none, so that it can always be found.
void showAtStart(frmMain& form, bool hidden);

// Brings the window in front of the user from wherever it is: from behind its icon as a left
// press on the icon does, from the minimised state, or from behind other windows.
void bringToFront(frmMain& form);

}  // namespace shell
