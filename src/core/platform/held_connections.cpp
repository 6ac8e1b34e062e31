// SPDX-License-Identifier: MIT
#include "platform/held_connections.h"

namespace platform {

HeldConnections::Hold::Hold(HeldConnections& connections) : connections_(connections) {
    connections_.take();
}

HeldConnections::Hold::~Hold() {
    connections_.held_.reset();
}

void HeldConnections::takeAgain() {
    if (held_) take();
}

void HeldConnections::take() {
    List list{
        .result = records_.enumerate(
            [this](RasConnA* records, std::uint32_t* size, std::uint32_t* count) {
                return service_.RasEnumConnectionsA(records, size, count);
            }),
        .blindSpot = service_.blindSpot(),
        .connections = {},
        .identities = {},
    };
    list.connections.reserve(records_.filled().size());
    list.identities.reserve(records_.filled().size());
    for (const RasConnA& record : records_.filled()) {
        list.connections.push_back({record.hrasconn, entryName(record.szEntryName)});
        list.identities.push_back(service_.connectionIdentity(record.hrasconn));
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
    if (held_->result != kRasSuccess) return held_->result;
    return fillConnections(held_->connections, connections, sizeInBytes, connectionCount);
}

std::uint32_t HeldConnections::RasHangUpA(RasHandle connection) {
    return service_.RasHangUpA(connection);
}

void HeldConnections::RasConnectionNotification(std::function<void()> changed) {
    service_.RasConnectionNotification(std::move(changed));
}

std::uint32_t HeldConnections::blindSpot() {
    return held_ ? held_->blindSpot : service_.blindSpot();
}

std::vector<std::string> HeldConnections::entryIdentities() {
    return service_.entryIdentities();
}

std::string HeldConnections::connectionIdentity(RasHandle connection) {
    if (!held_) return service_.connectionIdentity(connection);
    for (std::size_t i = 0; i < held_->connections.size(); ++i) {
        if (held_->connections[i].handle == connection) return held_->identities[i];
    }
    return {};
}

std::vector<std::string> HeldConnections::entryDials() {
    return service_.entryDials();
}

std::string HeldConnections::connectionDial(RasHandle connection) {
    return service_.connectionDial(connection);
}

void HeldConnections::onEntriesChanged(std::function<void()> changed) {
    service_.onEntriesChanged(std::move(changed));
}

}  // namespace platform
