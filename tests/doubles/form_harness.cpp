// SPDX-License-Identifier: MIT
#include "doubles/form_harness.h"

namespace doubles {

// Builds a frmMain on the harness's fakes and test runtime, and runs Form_Load on request.
// `remoteAccess` is dereferenced during create(), so a test that swaps in another service must set
// the pointer first.
frmMain& FormHarness::create() {
    form = std::make_unique<frmMain>(frmMain::Services{.ras = *remoteAccess,
                                                       .power = power,
                                                       .shell = shell,
                                                       .cursor = cursor,
                                                       .runtime = runtime(),
                                                       .backend = backend,
                                                       .history = history,
                                                       .platformName = platformName,
                                                       .guard = guard});
    return *form;
}

frmMain& FormHarness::load() {
    // A window already built is kept, but Form_Load runs again at each call.
    if (!form) create();
    form->Form_Load();
    return *form;
}

}  // namespace doubles
