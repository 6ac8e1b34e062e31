// SPDX-License-Identifier: MIT
#include "platform/held_connections.h"

namespace platform {

// Stands between its callers and the live service and answers connection queries from a stored
// list while a hold is open. Constructing a Hold takes the list, takeAgain() replaces it, and the
// destructor drops it; with no list the same queries are forwarded. Identities are kept by
// position beside the connections, so both vectors must keep the same length and order.
HeldConnections::Hold::Hold(HeldConnections& connections) : connections_(connections) {
    connections_.take();
}

// One hold at a time: the list is dropped unconditionally, so the end of an inner hold would end
// the outer one too.
HeldConnections::Hold::~Hold() {
    connections_.held_.reset();
}

void HeldConnections::take() {
    List list{
        records_.enumerate([this](RasConnA* records, std::uint32_t* size, std::uint32_t* count) {
            return service_.RasEnumConnectionsA(records, size, count);
        }),
        {}};
    list.connections.reserve(records_.filled().size());
    for (const RasConnA& record : records_.filled()) {
        list.connections.push_back({record.hrasconn, entryName(record.szEntryName)});
    }
    held_ = std::move(list);
}

std::uint32_t HeldConnections::RasEnumEntriesA(const char* reserved, const char* phonebook,
                                               RasEntryNameA* entries, std::uint32_t* sizeInBytes,
                                               std::uint32_t* entryCount) {
    return service_.RasEnumEntriesA(reserved, phonebook, entries, sizeInBytes, entryCount);
}

std::uint32_t HeldConnections::RasEnumConnectionsA(RasConnA* connections,
                                                   std::uint32_t* sizeInBytes,
                                                   std::uint32_t* connectionCount) {
    if (!held_) return service_.RasEnumConnectionsA(connections, sizeInBytes, connectionCount);
    // A failed enumeration is held as well: its error is repeated for the whole hold instead of
    // the service being asked again.
    if (held_->result != kRasSuccess) return held_->result;
    return fillConnections(held_->connections, connections, sizeInBytes, connectionCount);
}

std::uint32_t HeldConnections::RasHangUpA(RasHandle connection) {
    return service_.RasHangUpA(connection);
}

void HeldConnections::RasConnectionNotification(std::function<void()> connected) {
    service_.RasConnectionNotification(std::move(connected));
}

}  // namespace platform
