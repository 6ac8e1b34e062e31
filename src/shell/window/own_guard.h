// SPDX-License-Identifier: MIT
#pragma once

#include "guard/watch.h"
#include "window/guard_link.h"

namespace shell {

// The program's own guard, as the window shows it when no guard service runs: a watch over the
// Remote Access and power layers it is given, which takes the snapshot at start, checks at every
// tick of the window's timer and at once when the service reports a change, and acts on the
// schedules set in the window. Whoever starts the program makes it, with the layers only it needs.
class OwnGuard final : public GuardLink {
    Q_OBJECT
  public:
    OwnGuard(platform::RemoteAccess& ras, platform::Power& power, platform::FormsRuntime runtime);

    guard::Watch& watch() { return watch_; }

    void start() override;
    void tick() override { watch_.tmrConn_Timer(); }
    void setSchedules(const Schedule& disconnect, const Schedule& shutdown) override;
    bool isService() const override { return false; }

  private:
    guard::Watch watch_;
};

}  // namespace shell
