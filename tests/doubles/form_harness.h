// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "doubles/fake_cursor.h"
#include "doubles/fake_power.h"
#include "doubles/fake_remote_access.h"
#include "doubles/fake_shell.h"
#include "doubles/test_runtime.h"
#include "window/frm_main.h"
#include "window/own_guard.h"

namespace doubles {

// A frmMain on doubles: every platform layer is a fake and the forms runtime is the test's.
class FormHarness : public TestRuntime {
  public:
    frmMain& create();  // builds the window, not yet loaded
    frmMain& load();    // builds it if needed and runs Form_Load

    FakeRemoteAccess ras;
    FakePower power;
    FakeShell shell;
    FakeCursor cursor;
    platform::RemoteAccess* remoteAccess = &ras;  // a real backend may stand in for the fake
    shell::GuardLink* guard = nullptr;  // none: a guard of the program's own over `remoteAccess`
    frmMain::Backend backend;
    // No journal unless the test makes one: a test never reads the machine's.
    history::JournalHistory history = history::JournalHistory::files({});
    QString platformName = QGuiApplication::platformName();

    std::unique_ptr<shell::OwnGuard> ownGuard;  // made by create() when `guard` is none
    std::unique_ptr<frmMain> form;
};

}  // namespace doubles
