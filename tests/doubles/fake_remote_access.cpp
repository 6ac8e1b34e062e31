// SPDX-License-Identifier: MIT
#include "doubles/fake_remote_access.h"

#include <algorithm>

namespace doubles {

// Plays the Remote Access service from lists that the test fills. The enumerations and the hang-up
// share one order: log the arguments, run the test's hook, then answer from the lists. A hook can
// therefore change the entries or connections just before they are read, as if the system had
// changed between two calls.
std::uint32_t FakeRemoteAccess::RasEnumEntriesA(const char* reserved, const char* phonebook,
                                                platform::RasEntryNameA* records,
                                                std::uint32_t* sizeInBytes,
                                                std::uint32_t* entryCount) {
    // The sizes are copied now because the fill below receives the same pointers and may overwrite
    // them. Without a record buffer the logged record size is 0.
    calls.push_back({.kind = Kind::EnumEntries,
                     .reservedNull = reserved == nullptr,
                     .phonebookNull = phonebook == nullptr,
                     .recordSize = records ? records->dwSize : 0,
                     .sizeIn = *sizeInBytes,
                     .countIn = *entryCount});
    if (onEnumEntries) onEnumEntries();
    return platform::fillEntryNames(entries, records, sizeInBytes, entryCount);
}

std::uint32_t FakeRemoteAccess::RasEnumConnectionsA(platform::RasConnA* records,
                                                    std::uint32_t* sizeInBytes,
                                                    std::uint32_t* connectionCount) {
    calls.push_back({.kind = Kind::EnumConnections,
                     .recordSize = records ? records->dwSize : 0,
                     .sizeIn = *sizeInBytes,
                     .countIn = *connectionCount});
    if (onEnumConnections) onEnumConnections();
    // Checked after the hook, so a hook can set or clear the failure for this very call.
    if (enumConnectionsFailure) return *enumConnectionsFailure;
    return platform::fillConnections(connections, records, sizeInBytes, connectionCount);
}

std::uint32_t FakeRemoteAccess::RasHangUpA(platform::RasHandle connection) {
    calls.push_back({.kind = Kind::HangUp, .handle = connection});
    if (onHangUp) onHangUp();
    // Comes before the lookup: a set failure is answered even for an unknown handle, and the
    // connection stays.
    if (hangUpFailure) return *hangUpFailure;
    // Searched only after the hook has run, since a hook that edits `connections` would invalidate
    // an earlier iterator.
    const auto found = std::find_if(connections.begin(), connections.end(),
                                    [&](const auto& c) { return c.handle == connection; });
    if (found == connections.end()) return platform::kRasInvalidHandle;
    // Once erased, a second hang-up of the same handle gets kRasInvalidHandle.
    if (hangUpEndsConnection) connections.erase(found);
    return platform::kRasSuccess;
}

std::string FakeRemoteAccess::connectionIdentity(platform::RasHandle connection) {
    const auto identity = identities.find(connection);
    return identity == identities.end() ? std::string() : identity->second;
}

std::string FakeRemoteAccess::connectionDial(platform::RasHandle connection) {
    const auto dial = dials.find(connection);
    return dial == dials.end() ? std::string() : dial->second;
}

void FakeRemoteAccess::changeEntry(const std::string& name, const std::string& identity,
                                   const std::string& dial) {
    entryIdentityAnswers.resize(entries.size());
    entryDialTexts.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] != name) continue;
        entryIdentityAnswers[i] = identity;
        entryDialTexts[i] = dial;
    }
    for (const platform::ActiveConnection& connection : connections) {
        if (connection.name != name) continue;
        identities[connection.handle] = identity;
        dials[connection.handle] = dial;
    }
    if (entriesChanged) entriesChanged();
}

// Lists handles in call order, including hang-ups that were refused and repeats of one handle.
std::vector<platform::RasHandle> FakeRemoteAccess::hungUp() const {
    std::vector<platform::RasHandle> handles;
    for (const Call& call : calls) {
        if (call.kind == Kind::HangUp) handles.push_back(call.handle);
    }
    return handles;
}

std::size_t FakeRemoteAccess::count(Kind kind) const {
    return static_cast<std::size_t>(
        std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.kind == kind; }));
}

}  // namespace doubles
