// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace guard {

// An authorized entry that dials or runs something else than it did when its identity was
// taken: what it dialed then and what it dials now, for people, each empty where it could not be
// read.
struct EntryChange {
    std::string name;
    std::string dialBefore;
    std::string dialAfter;

    friend bool operator==(const EntryChange&, const EntryChange&) = default;
};

}  // namespace guard
