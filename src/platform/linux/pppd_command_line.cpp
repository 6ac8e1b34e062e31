// SPDX-License-Identifier: MIT
#include "platform/linux/pppd_command_line.h"

#include <limits.h>

#include <algorithm>
#include <utility>

namespace platform::linux_backend {
namespace {

// Turns a pppd's argument vector into connection names and two verdicts on them. The constructor
// makes one pass that collects the names and raises flags that nothing lowers again. The queries
// combine those results, except the plugin check, which walks the stored arguments itself.
constexpr std::string_view kCall = "call";
constexpr std::string_view kFile = "file";
constexpr std::string_view kPlugin = "plugin";
constexpr std::string_view kNetworkManagerPlugin = "nm-pppd-plugin.so";

std::string_view fileName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// argv[0] is the program, never an option.
PppdCommandLine::PppdCommandLine(std::vector<std::string> arguments)
    : arguments_(std::move(arguments)) {
    // The index does not skip the name after a `call`, so `pppd call call isp` gives both `call`
    // and `isp`.
    for (std::size_t i = 1; i < arguments_.size(); ++i) {
        if (arguments_[i] == kFile) readsOptionFile_ = true;
        if (arguments_[i] != kCall) continue;
        if (i + 1 < arguments_.size()) {
            calls_.push_back(arguments_[i + 1]);
            // One odd name marks the whole command line, though the name itself stays in the list.
            callsOddPeer_ = callsOddPeer_ || !isPlainPeerName(arguments_[i + 1]);
        } else if (arguments_[i - 1] != kCall) {
            // A last `call` with nothing after it, unless it is the name of the one before.
            callsOddPeer_ = true;
        }
    }
}

std::vector<std::string> PppdCommandLine::connectionNames() const {
    // Even an empty argument vector gives one name, the empty string, so the result is never
    // empty.
    if (calls_.empty()) return {joined()};
    return calls_;
}

bool PppdCommandLine::describesPeers() const {
    return !calls_.empty() && !readsOptionFile_ && !callsOddPeer_;
}

bool PppdCommandLine::loadsNetworkManagerPlugin() const {
    // Comparing i + 1 avoids size() - 1, which would wrap round on an empty vector.
    for (std::size_t i = 1; i + 1 < arguments_.size(); ++i) {
        if (arguments_[i] == kPlugin && fileName(arguments_[i + 1]) == kNetworkManagerPlugin)
            return true;
    }
    return false;
}

bool PppdCommandLine::isPlainPeerName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.size() <= NAME_MAX;
}

std::string PppdCommandLine::joined() const {
    std::string line;
    for (const std::string& argument : arguments_) {
        if (!line.empty()) line += ' ';
        line += argument;
    }
    return line;
}

}  // namespace platform::linux_backend
