// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ras.h"
#include "platform/ras_records.h"

namespace doubles {

// An in-memory Remote Access service: the phonebook and the active connections are plain
// lists, every call is recorded with what the caller handed in, and a hang-up ends the
// connection unless told otherwise.
class FakeRemoteAccess final : public platform::RemoteAccess {
  public:
    enum class Kind { EnumEntries, EnumConnections, HangUp };
    struct Call {
        Kind kind;
        bool reservedNull = false;
        bool phonebookNull = false;
        std::uint32_t recordSize = 0;  // dwSize of record 0 as handed in
        std::uint32_t sizeIn = 0;
        std::uint32_t countIn = 0;
        platform::RasHandle handle = 0;
    };

    std::vector<std::string> entries;
    std::vector<platform::ActiveConnection> connections;
    // Identities, where the test gives the service some: of each entry, in order, and of the
    // profile behind a connection.
    std::vector<std::string> entryIdentityAnswers;
    std::map<platform::RasHandle, std::string> identities;
    // What each entry dials, in order, and what the entry behind a connection dials.
    std::vector<std::string> entryDialTexts;
    std::map<platform::RasHandle, std::string> dials;
    // How it describes itself.
    platform::RemoteAccessDescription describedAs;

    // Answers and hooks.
    std::optional<std::uint32_t> enumConnectionsFailure;  // answered with a count of 0
    std::optional<std::uint32_t> hangUpFailure;           // the connection stays
    bool hangUpEndsConnection = true;  // false: a hang-up is taken and the connection stays
    std::uint32_t blindSpotAnswer = platform::kRasSuccess;  // answered by blindSpotAnswer
    bool tellsEveryChangeAnswer = false;                    // answered by tellsEveryChange
    std::function<void()> onEnumEntries;                    // runs before each answer
    std::function<void()> onEnumConnections;                // runs before each answer
    std::function<void()> onHangUp;                         // runs before each answer

    std::vector<Call> calls;
    // What the program asked to have called when a connection is made; the test calls it.
    std::function<void()> connectionNotification;
    // What the program asked to have called when an entry may have changed; see changeEntry.
    std::function<void()> entriesChanged;

    std::uint32_t RasEnumEntriesA(const char* reserved, const char* phonebook,
                                  platform::RasEntryNameA* records, std::uint32_t* sizeInBytes,
                                  std::uint32_t* entryCount) override;
    std::uint32_t RasEnumConnectionsA(platform::RasConnA* records, std::uint32_t* sizeInBytes,
                                      std::uint32_t* connectionCount) override;
    std::uint32_t RasHangUpA(platform::RasHandle connection) override;
    void RasConnectionNotification(std::function<void()> changed) override {
        connectionNotification = std::move(changed);
    }
    bool tellsEveryChange() override { return tellsEveryChangeAnswer; }
    platform::RemoteAccessDescription description() const override { return describedAs; }
    std::uint32_t blindSpot() override { return blindSpotAnswer; }
    std::vector<std::string> entryIdentities() override { return entryIdentityAnswers; }
    std::string connectionIdentity(platform::RasHandle connection) override;
    std::vector<std::string> entryDials() override { return entryDialTexts; }
    std::string connectionDial(platform::RasHandle connection) override;
    void onEntriesChanged(std::function<void()> changed) override {
        entriesChanged = std::move(changed);
    }

    // Rewrites the entry `name` to dial `dial` under `identity`, as the system would, with every
    // active connection of that name; then tells the program, if it asked, as a backend would.
    void changeEntry(const std::string& name, const std::string& identity, const std::string& dial);

    std::vector<platform::RasHandle> hungUp() const;
    std::size_t count(Kind kind) const;
};

}  // namespace doubles
