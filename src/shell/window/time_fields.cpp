// SPDX-License-Identifier: MIT
// The handlers of the two time pairs: each hands its own pair to the shared rules.

#include "schedule/time_field_rules.h"
#include "window/frm_main.h"

void frmMain::chkTime_Click() {
    schedule::timeBoxClick(*chkTime, *txtTime);
}

void frmMain::chkShut_Click() {
    schedule::timeBoxClick(*chkShut, *txtShut);
}

void frmMain::txtTime_Change() {
    schedule::timeFieldChange(*txtTime, services().runtime.msgBox);
}

void frmMain::txtShut_Change() {
    schedule::timeFieldChange(*txtShut, services().runtime.msgBox);
}
