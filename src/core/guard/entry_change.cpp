// SPDX-License-Identifier: MIT
#include "guard/entry_change.h"

namespace guard {
namespace {

bool isNumber(const std::string& dial) {
    return !dial.empty() &&
           dial.find_first_not_of("0123456789*#+-,.() WwPpTt") == std::string::npos;
}

}  // namespace

bool EntryChange::dialsDiffer() const {
    return !dialBefore.empty() && !dialAfter.empty() && dialBefore != dialAfter;
}

bool EntryChange::dialsAreNumbers() const {
    return isNumber(dialBefore) && isNumber(dialAfter);
}

}  // namespace guard
