// SPDX-License-Identifier: MIT
#include "platform/linux/nm_and_pppd_remote_access.h"

#include <QCoreApplication>
#include <algorithm>

namespace platform::linux_backend {

NmAndPppdRemoteAccess::NmAndPppdRemoteAccess(std::unique_ptr<RemoteAccess> networkManager,
                                             std::unique_ptr<RemoteAccess> pppd, Naming naming)
    : sides_{Side{std::move(networkManager), {}, {}}, Side{std::move(pppd), {}, {}}},
      naming_(naming) {}

RemoteAccessDescription NmAndPppdRemoteAccess::description() const {
    RemoteAccessDescription networkManager = sides_[0].service->description();
    const RemoteAccessDescription pppd = sides_[1].service->description();
    networkManager.nothingToGuard =
        networkManager.nothingToGuard.isEmpty() || pppd.nothingToGuard.isEmpty()
            ? QString()
            : QCoreApplication::translate("RemoteAccess", "%1 e %2")
                  .arg(networkManager.nothingToGuard, pppd.nothingToGuard);
    if (naming_ == Naming::Both) {
        networkManager.name = QCoreApplication::translate("RemoteAccess", "%1 e %2")
                                  .arg(networkManager.name, pppd.name);
    }
    return networkManager;
}

std::uint32_t NmAndPppdRemoteAccess::RasEnumEntriesA(const char*, const char*,
                                                     RasEntryNameA* entries,
                                                     std::uint32_t* sizeInBytes,
                                                     std::uint32_t* entryCount) {
    std::vector<std::string> names;
    Told told;
    std::uint32_t failure = kRasSuccess;
    std::size_t failed = 0;
    for (std::size_t side = 0; side < kSides; ++side) {
        const std::uint32_t result = listEntries(side, names, told);
        if (result == kRasSuccess) continue;
        if (failure == kRasSuccess) failure = result;
        ++failed;
    }
    entryIdentities_.clear();
    entryDials_.clear();
    if (failed == kSides) {
        if (entryCount != nullptr) *entryCount = 0;
        return failure;
    }
    const auto anyTold = [](const std::vector<std::string>& texts) {
        return std::any_of(texts.begin(), texts.end(),
                           [](const std::string& text) { return !text.empty(); });
    };
    if (anyTold(told.identities)) entryIdentities_ = std::move(told.identities);
    if (anyTold(told.dials)) entryDials_ = std::move(told.dials);
    return fillEntryNames(names, entries, sizeInBytes, entryCount);
}

// A side that tells no identity, or no dial, for each of its entries tells none at all.
std::uint32_t NmAndPppdRemoteAccess::listEntries(std::size_t side, std::vector<std::string>& names,
                                                 Told& told) {
    Side& service = sides_[side];
    const std::uint32_t result = service.entries.enumerate(
        [&service](RasEntryNameA* records, std::uint32_t* size, std::uint32_t* count) {
            return service.service->RasEnumEntriesA(nullptr, nullptr, records, size, count);
        });
    if (result != kRasSuccess) return result;
    const std::size_t count = service.entries.filled().size();
    const auto append = [count](std::vector<std::string> texts, std::vector<std::string>& to) {
        if (texts.size() != count) texts.assign(count, std::string());
        to.insert(to.end(), std::make_move_iterator(texts.begin()),
                  std::make_move_iterator(texts.end()));
    };
    append(service.service->entryIdentities(), told.identities);
    append(service.service->entryDials(), told.dials);
    for (const RasEntryNameA& record : service.entries.filled())
        names.push_back(entryName(record.szEntryName));
    return kRasSuccess;
}

std::uint32_t NmAndPppdRemoteAccess::RasEnumConnectionsA(RasConnA* connections,
                                                         std::uint32_t* sizeInBytes,
                                                         std::uint32_t* connectionCount) {
    std::vector<ActiveConnection> active;
    Handles handles;
    std::uint32_t blindSpot = kRasSuccess;
    std::size_t failed = 0;
    for (std::size_t side = 0; side < kSides; ++side) {
        const std::uint32_t result = listConnections(side, active, handles);
        failed += result == kRasSuccess ? 0 : 1;
        const std::uint32_t sideBlindSpot =
            result == kRasSuccess ? sides_[side].service->blindSpot() : result;
        if (blindSpot == kRasSuccess) blindSpot = sideBlindSpot;
    }
    handles_ = std::move(handles);
    blindSpot_ = blindSpot;
    if (failed == kSides) {
        if (connectionCount != nullptr) *connectionCount = 0;
        return blindSpot;
    }
    return fillConnections(active, connections, sizeInBytes, connectionCount);
}

// Each connection keeps the handle it had in the last listing; a new one gets a new handle.
std::uint32_t NmAndPppdRemoteAccess::listConnections(std::size_t side,
                                                     std::vector<ActiveConnection>& connections,
                                                     Handles& handles) {
    Side& service = sides_[side];
    const std::uint32_t result = service.connections.enumerate(
        [&service](RasConnA* records, std::uint32_t* size, std::uint32_t* count) {
            return service.service->RasEnumConnectionsA(records, size, count);
        });
    if (result != kRasSuccess) return result;
    for (const RasConnA& record : service.connections.filled()) {
        const Source source{side, record.hrasconn};
        auto given = handles.bySource.find(source);
        if (given == handles.bySource.end()) {
            const auto earlier = handles_.bySource.find(source);
            const RasHandle handle =
                earlier != handles_.bySource.end() ? earlier->second : newHandle(handles);
            given = handles.bySource.emplace(source, handle).first;
            handles.byHandle.emplace(handle, source);
        }
        connections.push_back({given->second, entryName(record.szEntryName)});
    }
    return kRasSuccess;
}

// One that neither the last listing nor this one has given out.
RasHandle NmAndPppdRemoteAccess::newHandle(const Handles& given) {
    do {
        ++lastHandle_;
    } while (lastHandle_ == 0 || handles_.byHandle.contains(lastHandle_) ||
             given.byHandle.contains(lastHandle_));
    return lastHandle_;
}

std::uint32_t NmAndPppdRemoteAccess::RasHangUpA(RasHandle connection) {
    const auto source = handles_.byHandle.find(connection);
    if (source == handles_.byHandle.end()) return kRasInvalidHandle;
    return sides_[source->second.first].service->RasHangUpA(source->second.second);
}

std::string NmAndPppdRemoteAccess::connectionIdentity(RasHandle connection) {
    const auto source = handles_.byHandle.find(connection);
    if (source == handles_.byHandle.end()) return {};
    return sides_[source->second.first].service->connectionIdentity(source->second.second);
}

std::string NmAndPppdRemoteAccess::connectionDial(RasHandle connection) {
    const auto source = handles_.byHandle.find(connection);
    if (source == handles_.byHandle.end()) return {};
    return sides_[source->second.first].service->connectionDial(source->second.second);
}

void NmAndPppdRemoteAccess::onEntriesChanged(std::function<void()> changed) {
    for (Side& side : sides_) side.service->onEntriesChanged(changed);
}

void NmAndPppdRemoteAccess::RasConnectionNotification(std::function<void()> changed) {
    for (Side& side : sides_) side.service->RasConnectionNotification(changed);
}

bool NmAndPppdRemoteAccess::tellsEveryChange() {
    return std::all_of(sides_.begin(), sides_.end(),
                       [](const Side& side) { return side.service->tellsEveryChange(); });
}

}  // namespace platform::linux_backend
