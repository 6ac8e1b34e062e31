// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QVariantMap>

namespace guard {

// A fact the guard tells that needs nothing but named texts: the minute before the power-off,
// and any kind described the same way. Its kind is the key of a line of record/fact_kind.cpp,
// which says how the record writes it, how the history names it and what the desktop's notice
// says; its fields are what those texts name ("time" → "22:30"). The service tells each one on
// the bus as it is (Told), so that a new kind passes every layer between without a word there.
struct Fact {
    QString kind;
    QVariantMap fields;

    QString field(const QString& name) const { return fields.value(name).toString(); }
    friend bool operator==(const Fact&, const Fact&) = default;
};

// The kinds the guard itself tells.
namespace fact {
inline constexpr char kPowerOffSoon[] = "power-off-soon";
}  // namespace fact

}  // namespace guard
