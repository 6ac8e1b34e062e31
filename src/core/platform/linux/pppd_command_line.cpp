// SPDX-License-Identifier: MIT
#include "platform/linux/pppd_command_line.h"

#include <limits.h>

#include <algorithm>
#include <array>
#include <utility>

namespace platform::linux_backend {
namespace {

constexpr std::string_view kCall = "call";
constexpr std::string_view kPlugin = "plugin";

// The options that change nothing of what a peer dials or runs: whether and how pppd stays in
// the foreground, what it logs and where, whether it redials, and what it calls the link and its
// interface. Any other option may set a device, a command, a file of options, a far end, a
// user or a plugin, and makes the connection one that no peer describes.
constexpr std::array kHarmlessFlags{
    std::string_view("nodetach"), std::string_view("updetach"),  std::string_view("-detach"),
    std::string_view("debug"),    std::string_view("dump"),      std::string_view("dryrun"),
    std::string_view("persist"),  std::string_view("nopersist"), std::string_view("nolog")};
constexpr std::array kHarmlessNumbers{std::string_view("maxfail"), std::string_view("holdoff"),
                                      std::string_view("logfd"), std::string_view("unit"),
                                      std::string_view("kdebug")};
constexpr std::array kHarmlessNames{std::string_view("linkname"), std::string_view("logfile"),
                                    std::string_view("ifname")};

template <std::size_t N>
bool isOneOf(std::string_view word, const std::array<std::string_view, N>& list) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

bool isNumber(std::string_view word) {
    return !word.empty() && word.size() <= 10 &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view fileName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// argv[0] is the program, never an option.
PppdCommandLine::PppdCommandLine(std::vector<std::string> arguments)
    : arguments_(std::move(arguments)) {
    for (std::size_t i = 1; i < arguments_.size(); ++i) {
        if (arguments_[i] != kCall) continue;
        if (i + 1 < arguments_.size()) {
            calls_.push_back(arguments_[i + 1]);
            callsOddPeer_ = callsOddPeer_ || !isPlainPeerName(arguments_[i + 1]);
        } else if (arguments_[i - 1] != kCall) {
            // A last `call` with nothing after it, unless it is the name of the one before.
            callsOddPeer_ = true;
        }
    }
}

// Read as pppd reads it, each option with its value: one `call` and harmless options alone.
bool PppdCommandLine::holdsOnlyOneCallAndHarmlessOptions() const {
    int calls = 0;
    for (std::size_t i = 1; i < arguments_.size(); ++i) {
        const std::string& option = arguments_[i];
        const bool valued = i + 1 < arguments_.size();
        if (option == kCall && valued) {
            ++calls;
            ++i;
        } else if (isOneOf(option, kHarmlessNumbers) && valued && isNumber(arguments_[i + 1])) {
            ++i;
        } else if (isOneOf(option, kHarmlessNames) && valued) {
            ++i;
        } else if (!isOneOf(option, kHarmlessFlags)) {
            return false;
        }
    }
    return calls == 1;
}

std::vector<std::string> PppdCommandLine::connectionNames() const {
    if (calls_.empty()) return {joined()};
    return calls_;
}

bool PppdCommandLine::describesPeers() const {
    return !calls_.empty() && !callsOddPeer_ && holdsOnlyOneCallAndHarmlessOptions();
}

bool PppdCommandLine::loadsPlugin(std::string_view plugin) const {
    for (std::size_t i = 1; i + 1 < arguments_.size(); ++i) {
        if (arguments_[i] == kPlugin && fileName(arguments_[i + 1]) == plugin) return true;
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
