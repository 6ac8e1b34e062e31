// SPDX-License-Identifier: MIT
#pragma once

namespace desktop {

// The number of descriptors the process may hold open. The soft limit (often 1024) is raised to
// the hard one, so that nothing a desktop does to the program (connections piling up, files)
// leaves the guard without a descriptor for its next look at the system. The process waits with
// poll(), never select(), so it does not care how high its descriptors go; the programs it starts
// may, and get the limit the program was started with.
class DescriptorLimit {
  public:
    // Once, before any thread is started.
    static void raise();
};

}  // namespace desktop
