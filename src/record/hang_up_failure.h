// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace record {

// A connection that could not be hung up, and why, as the Remote Access service said it.
struct HangUpFailure {
    QString name;
    QString reason;

    friend bool operator==(const HangUpFailure&, const HangUpFailure&) = default;
};

}  // namespace record
