// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace service {

// Where the service keeps what it reads and what it writes: the folders systemd gives it
// (ConfigurationDirectory=, StateDirectory=; the first of each when several are named), or the
// usual ones.
struct ServicePaths {
    QString configuration;  // /etc/dialsentry: the administrator's list, which is only read
    QString state;          // /var/lib/dialsentry: the snapshot, its identities, the schedules

    static ServicePaths fromEnvironment();

    QString administratorsList() const { return configuration + QStringLiteral("/authorized"); }
    QString schedules() const { return state + QStringLiteral("/schedules"); }
    // What the authorized entries dialed when the list was last taken.
    QString identities() const { return state + QStringLiteral("/identities"); }
    // The snapshot of the phonebook, taken at the first start and kept.
    QString snapshot() const { return state + QStringLiteral("/Dialsentry.dat"); }
};

}  // namespace service
