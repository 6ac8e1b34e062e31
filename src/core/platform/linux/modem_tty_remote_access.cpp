// SPDX-License-Identifier: MIT
#include "platform/linux/modem_tty_remote_access.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <utility>

#include "platform/linux/file_descriptor.h"
#include "platform/ras_records.h"

namespace platform::linux_backend {

ModemTtyRemoteAccess::ModemTtyRemoteAccess(std::unique_ptr<RemoteAccess> other,
                                           std::unique_ptr<ModemPortHolders> holders)
    : other_(std::move(other)), holders_(std::move(holders)) {}

ModemTtyRemoteAccess::~ModemTtyRemoteAccess() = default;

void ModemTtyRemoteAccess::setNamedPorts(std::vector<std::filesystem::path> nodes) {
    holders_->setNamedPorts(std::move(nodes));
}

std::uint32_t ModemTtyRemoteAccess::RasEnumEntriesA(const char* reserved, const char* phonebook,
                                                    RasEntryNameA* entries,
                                                    std::uint32_t* sizeInBytes,
                                                    std::uint32_t* entryCount) {
    return other_->RasEnumEntriesA(reserved, phonebook, entries, sizeInBytes, entryCount);
}

std::uint32_t ModemTtyRemoteAccess::RasEnumConnectionsA(RasConnA* connections,
                                                        std::uint32_t* sizeInBytes,
                                                        std::uint32_t* connectionCount) {
    std::vector<ActiveConnection> active;
    const std::uint32_t otherResult = listOther(active);
    const std::uint32_t holdersResult = listHolders(active);
    blindSpot_ = otherResult != kRasSuccess ? otherResult : other_->blindSpot();
    if (blindSpot_ == kRasSuccess) blindSpot_ = holdersResult;
    if (otherResult != kRasSuccess && holdersResult != kRasSuccess) {
        if (connectionCount != nullptr) *connectionCount = 0;
        return otherResult;
    }
    return fillConnections(active, connections, sizeInBytes, connectionCount);
}

std::uint32_t ModemTtyRemoteAccess::listOther(std::vector<ActiveConnection>& connections) {
    const std::uint32_t result = otherConnections_.enumerate(
        [this](RasConnA* records, std::uint32_t* size, std::uint32_t* count) {
            return other_->RasEnumConnectionsA(records, size, count);
        });
    if (result != kRasSuccess) return result;
    for (const RasConnA& record : otherConnections_.filled())
        connections.push_back({record.hrasconn, entryName(record.szEntryName)});
    return kRasSuccess;
}

// Each holder keeps the handle it had in the last listing; a new one gets a new handle.
std::uint32_t ModemTtyRemoteAccess::listHolders(std::vector<ActiveConnection>& connections) {
    std::optional<std::vector<PortHolder>> holders = holders_->list();
    listed_.clear();
    if (!holders) {
        handles_.clear();
        return kRasProcessesUnreadable;
    }
    std::map<HolderKey, RasHandle> given;
    std::unordered_set<RasHandle> used;
    for (const auto& [key, handle] : handles_) used.insert(handle);
    for (PortHolder& holder : *holders) {
        const RasHandle handle = handleOf(holder, used);
        given.emplace(HolderKey{holder.pid, holder.started, holder.port}, handle);
        connections.push_back({handle, holder.port + " (" + holder.program + ")"});
        listed_.emplace(handle, std::move(holder));
    }
    handles_ = std::move(given);
    return kRasSuccess;
}

// The handle of the last listing, or one that neither it nor this one has given out.
RasHandle ModemTtyRemoteAccess::handleOf(const PortHolder& holder,
                                         std::unordered_set<RasHandle>& used) {
    const auto earlier = handles_.find(HolderKey{holder.pid, holder.started, holder.port});
    if (earlier != handles_.end()) return earlier->second;
    RasHandle handle = 0;
    do {
        lastHandle_ = (lastHandle_ + 1) & ~kPortHandle;
        handle = kPortHandle | lastHandle_;
    } while (lastHandle_ == 0 || used.contains(handle));
    used.insert(handle);
    return handle;
}

std::uint32_t ModemTtyRemoteAccess::RasHangUpA(RasHandle connection) {
    if ((connection & kPortHandle) == 0) return other_->RasHangUpA(connection);
    const auto holder = listed_.find(connection);
    if (holder == listed_.end()) return kRasInvalidHandle;
    return hangUpHolder(holder->second);
}

// Signalled through a process descriptor opened before the last look, so that a pid reused
// meanwhile by another process is never signalled. Asked again, as the guard does until it has
// ended, it sends the signal again.
std::uint32_t ModemTtyRemoteAccess::hangUpHolder(const PortHolder& holder) {
    FileDescriptor process(static_cast<int>(::syscall(SYS_pidfd_open, holder.pid, 0)));
    if (!process.valid() || !holders_->stillHolds(holder)) return kRasInvalidHandle;
    if (::syscall(SYS_pidfd_send_signal, process.get(), SIGTERM, nullptr, 0) != 0)
        return errno == EPERM ? kRasAccessDenied : kRasInvalidHandle;
    if (exits_) exits_->watch(holder.pid, std::move(process));
    return kRasSuccess;
}

std::string ModemTtyRemoteAccess::connectionIdentity(RasHandle connection) {
    if ((connection & kPortHandle) != 0) return kUnlistedIdentity;
    return other_->connectionIdentity(connection);
}

std::string ModemTtyRemoteAccess::connectionDial(RasHandle connection) {
    if ((connection & kPortHandle) != 0) return {};
    return other_->connectionDial(connection);
}

void ModemTtyRemoteAccess::onEntriesChanged(std::function<void()> changed) {
    other_->onEntriesChanged(std::move(changed));
}

// A port opened or closed, or ports that come and go, are told at once.
void ModemTtyRemoteAccess::RasConnectionNotification(std::function<void()> changed) {
    other_->RasConnectionNotification(changed);
    exits_ = std::make_unique<ProcessExitWatch>(changed);
    events_.reset();
    if (holders_->eventsDescriptor() < 0) return;
    events_ =
        std::make_unique<QSocketNotifier>(holders_->eventsDescriptor(), QSocketNotifier::Read);
    QObject::connect(events_.get(), &QSocketNotifier::activated, events_.get(),
                     [this, changed = std::move(changed)] {
                         holders_->takeEvents();
                         changed();
                     });
}

bool ModemTtyRemoteAccess::tellsEveryChange() {
    return other_->tellsEveryChange() && holders_->eventsDescriptor() >= 0;
}

}  // namespace platform::linux_backend
