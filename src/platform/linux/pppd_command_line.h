// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::linux_backend {

// What a pppd's command line tells of the connection it makes. Each `call NAME` names a peer of
// the peers folder, whose options the connection uses; a pppd may be given several, and every
// one is a name to judge. Only a connection made of plain peers is one the phonebook describes:
// a `file` option reads options from anywhere, and a name that is empty, holds '/', is "." or
// "..", or is longer than a file name, is no peer file at all. The options are matched wherever
// they stand, even where they may be the argument of another option: a name judged too many
// is refused, never one missed.
class PppdCommandLine {
  public:
    explicit PppdCommandLine(std::vector<std::string> arguments);

    // The peers called, in order; a pppd that calls none is named by its whole command line, so
    // that it still shows as active and never passes for an authorized peer by accident.
    std::vector<std::string> connectionNames() const;
    // Whether the connection is made of peers of the peers folder and nothing else.
    bool describesPeers() const;
    // Whether it loads NetworkManager's plugin, as the pppd that NetworkManager starts does.
    bool loadsNetworkManagerPlugin() const;

  private:
    static bool isPlainPeerName(std::string_view name);
    std::string joined() const;

    std::vector<std::string> arguments_;
    std::vector<std::string> calls_;
    bool readsOptionFile_ = false;
    bool callsOddPeer_ = false;
};

}  // namespace platform::linux_backend
