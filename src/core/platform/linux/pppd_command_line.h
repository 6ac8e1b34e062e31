// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::linux_backend {

// What a pppd's command line tells of the connection it makes. Each `call NAME` names a peer of
// the peers folder, whose options the connection uses; a pppd may be given several, and every
// one is a name to judge. The names are matched wherever they stand, even where they may be the
// argument of another option: a name judged too many is refused, never one missed.
//
// Only a pppd that calls one plain peer, with nothing but options that change nothing of what is
// dialed or run (see kHarmlessFlags and the others in the source), makes a connection the
// phonebook describes: options after the peer's own override them, so a device, `connect`,
// `file`, `number`, a second `call` or any other option makes a connection of its own; and a
// name that is empty, holds '/', is "." or "..", or is longer than a file name, is no peer file
// at all.
class PppdCommandLine {
  public:
    explicit PppdCommandLine(std::vector<std::string> arguments);

    // The peers called, in order; a pppd that calls none is named by its whole command line, so
    // that it still shows as active and never passes for an authorized peer by accident.
    std::vector<std::string> connectionNames() const;
    // Whether the connection is one peer of the peers folder, as that peer's files describe it.
    bool describesPeers() const;
    // Whether it loads the plugin of this file name, as a pppd that a PppdStarter starts does.
    bool loadsPlugin(std::string_view fileName) const;

  private:
    static bool isPlainPeerName(std::string_view name);
    bool holdsOnlyOneCallAndHarmlessOptions() const;
    std::string joined() const;

    std::vector<std::string> arguments_;
    std::vector<std::string> calls_;
    bool callsOddPeer_ = false;
};

}  // namespace platform::linux_backend
