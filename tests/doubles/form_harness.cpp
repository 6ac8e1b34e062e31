// SPDX-License-Identifier: MIT
#include "doubles/form_harness.h"

namespace doubles {

frmMain& FormHarness::create() {
    if (guard == nullptr)
        ownGuard = std::make_unique<shell::OwnGuard>(*remoteAccess, power, runtime());
    form = std::make_unique<frmMain>(frmMain::Services{.guard = guard ? *guard : *ownGuard,
                                                       .shell = shell,
                                                       .cursor = cursor,
                                                       .runtime = runtime(),
                                                       .backend = backend,
                                                       .history = history,
                                                       .platformName = platformName});
    return *form;
}

frmMain& FormHarness::load() {
    // A window already built is kept, but Form_Load runs again at each call.
    if (!form) create();
    form->Form_Load();
    return *form;
}

}  // namespace doubles
