// SPDX-License-Identifier: MIT
#pragma once

#include <QMetaType>
#include <QString>
#include <cstdint>

namespace guard {

// What became of the scheduled power-off in its minute.
struct PowerOffReport {
    QString time;  // the scheduled time, HH:MM
    bool accepted = false;
    std::uint32_t error = 0;  // the power service's error when refused
    QString detail;           // the system's own words for the refusal, where it gave any
    bool missed = false;      // the minute passed with no check in it, and nothing was done

    friend bool operator==(const PowerOffReport&, const PowerOffReport&) = default;
};

// What a power service's error means: in the program's own words, as the record keeps them, and
// in the user's language, as the desktop shows them.
QString powerOffReason(std::uint32_t error);
QString shownPowerOffReason(std::uint32_t error);

}  // namespace guard

Q_DECLARE_METATYPE(guard::PowerOffReport)
