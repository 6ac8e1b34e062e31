// SPDX-License-Identifier: MIT
#pragma once

#include <QSocketNotifier>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/linux/modem_port_holders.h"
#include "platform/linux/process_exit_watch.h"
#include "platform/ras.h"
#include "platform/ras_records.h"
#include "platform/record_buffer.h"

namespace platform::linux_backend {

// Remote Access as another backend gives it, and beside its connections every process that holds
// a modem's serial port open and is none of the programs allowed to (see ModemPortHolders): a
// program that writes ATDT to the modem dials without pppd, and pays by the minute all the same.
// Such a holder is a connection named by the port and the program ("ttyACM0 (minicom)"), of the
// identity kUnlistedIdentity, so that no line ever authorizes it, listed after the other
// backend's connections, newest last. Hanging it up sends SIGTERM, as the pppd layer ends a pppd,
// and only while the process is still the one listed, holds a modem port and is not allowed to;
// a process of another user refuses it to an ordinary user's program (access denied).
//
// The phonebook, the identities and the other backend's connections are its own. A listing of
// the other backend that fails does not hide the holders, nor a process folder that cannot be
// read the other backend's connections: what could be listed is, and the failure is the blind
// spot. The other backend's handles are its own; a holder's has kPortHandle set, which none of
// them has.
class ModemTtyRemoteAccess final : public RemoteAccess {
  public:
    static constexpr RasHandle kPortHandle = 0x40000000U;

    ModemTtyRemoteAccess(std::unique_ptr<RemoteAccess> other,
                         std::unique_ptr<ModemPortHolders> holders);
    ~ModemTtyRemoteAccess() override;

    // The backend beside which the holders are listed.
    const RemoteAccess& other() const { return *other_; }

    // The modem layer's ports, as paths of their nodes (see ModemPorts::setNamedPorts).
    void setNamedPorts(std::vector<std::filesystem::path> nodes);

    RemoteAccessDescription description() const override { return other_->description(); }
    std::uint32_t RasEnumEntriesA(const char* reserved, const char* phonebook,
                                  RasEntryNameA* entries, std::uint32_t* sizeInBytes,
                                  std::uint32_t* entryCount) override;
    std::uint32_t RasEnumConnectionsA(RasConnA* connections, std::uint32_t* sizeInBytes,
                                      std::uint32_t* connectionCount) override;
    std::uint32_t RasHangUpA(RasHandle connection) override;
    void RasConnectionNotification(std::function<void()> changed) override;
    // Every change is told where the other backend tells its own and the ports' events are had.
    bool tellsEveryChange() override;
    std::uint32_t blindSpot() override { return blindSpot_; }
    std::vector<std::string> entryIdentities() override { return other_->entryIdentities(); }
    std::string connectionIdentity(RasHandle connection) override;
    std::vector<std::string> entryDials() override { return other_->entryDials(); }
    std::string connectionDial(RasHandle connection) override;
    void onEntriesChanged(std::function<void()> changed) override;

  private:
    using HolderKey = std::tuple<pid_t, unsigned long long, std::string>;  // pid, start, port

    std::uint32_t listOther(std::vector<ActiveConnection>& connections);
    std::uint32_t listHolders(std::vector<ActiveConnection>& connections);
    RasHandle handleOf(const PortHolder& holder, std::unordered_set<RasHandle>& used);
    std::uint32_t hangUpHolder(const PortHolder& holder);

    std::unique_ptr<RemoteAccess> other_;
    std::unique_ptr<ModemPortHolders> holders_;
    RecordBuffer<RasConnA> otherConnections_;
    std::uint32_t blindSpot_ = kRasSuccess;
    // The holders of the last listing, by handle, and the handle each was given.
    std::unordered_map<RasHandle, PortHolder> listed_;
    std::map<HolderKey, RasHandle> handles_;
    RasHandle lastHandle_ = 0;
    std::unique_ptr<QSocketNotifier> events_;
    std::unique_ptr<ProcessExitWatch> exits_;
};

}  // namespace platform::linux_backend
