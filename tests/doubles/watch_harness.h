// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>
#include <memory>
#include <vector>

#include "doubles/fake_power.h"
#include "doubles/fake_remote_access.h"
#include "doubles/test_runtime.h"
#include "guard/watch.h"

namespace doubles {

// A guard::Watch on doubles, with no window: the Remote Access and power layers are fakes, the
// forms runtime is the test's, and everything the watch reports is kept.
class WatchHarness : public TestRuntime {
  public:
    guard::Watch& create();  // builds the watch on `list`
    guard::Watch& load();    // builds it if needed and takes the snapshot

    FakeRemoteAccess ras;
    FakePower power;
    platform::RemoteAccess* remoteAccess = &ras;  // a real backend may stand in for the fake
    platform::Power* powerLayer = &power;         // so may a real power layer
    guard::AuthorizedList list = guard::AuthorizedList::snapshot();

    // What the watch reported.
    QString status = QStringLiteral("Nessuna connessione attiva");  // the status line
    QStringList listed;
    QStringList notSaved;
    std::vector<guard::HangUpReport> hangUps;
    std::vector<guard::PowerOffReport> powerOffs;
    QStringList powerOffWarnings;

    std::unique_ptr<guard::Watch> watch;
};

}  // namespace doubles
