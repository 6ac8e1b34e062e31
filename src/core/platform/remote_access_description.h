// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace platform {

// What a Remote Access backend tells of itself, for the information panel, the record and the
// service's Backend on the bus, so that none of them has to know which backend it is. The texts
// for people are in the language of the run, as the backend's description() is asked.
struct RemoteAccessDescription {
    // Its name, the same in every language and in the record: "NetworkManager", "pppd". A
    // backend made of others bears the name of the one it is chosen for.
    QString name;
    // What it guards, where its name does not say it: "connessioni in /etc/ppp/peers". Empty
    // where the name says it all.
    QString guards;
    // Why an empty phonebook leaves it nothing to guard, a clause for people: "/etc/ppp/peers
    // non contiene connessioni". Empty where the backend guards all the same: it then names
    // itself as it always does.
    QString nothingToGuard;

    bool operator==(const RemoteAccessDescription&) const = default;
};

}  // namespace platform
