// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/linux/file_descriptor.h"
#include "platform/linux/modem_ports.h"

namespace platform::linux_backend {

class FolderReader;

// A process that holds a modem's port open.
struct PortHolder {
    pid_t pid = 0;
    unsigned long long started = 0;  // clock ticks since boot: a pid reused is another process
    std::string port;                // the port's name (see ModemPort)
    std::string program;  // the file name of the program it runs, or else its kernel name
    // ModemManager, NetworkManager, a pppd, or a process a pppd started (its chat script): the
    // modem's own programs, and the connections the other layers judge.
    bool allowed = false;
};

// The processes that hold a modem port open (see ModemPorts), found without looking into every
// process at every listing. A process holds a port when one of its descriptors (/proc/PID/fd) is
// the port's device, whichever node or link it was opened by. The processes' descriptors are all
// looked at once at the first listing, and again only after the kernel's file events tell that
// a port was opened or closed (inotify IN_OPEN, IN_CLOSE on the port's node), that ports may have
// come or gone (a ttyACM* or ttyUSB* node made or removed in the devices folder, a record of
// udev's written, a port's node gone), or
// that events were lost (the queue overflowed). Between those, the holders found are kept, and at
// each listing each of them alone is looked at again: one that has ended, is another process
// now, or no longer holds a port, sends the listing back to every process, so that a descriptor
// it handed on (to a child, or over a socket) is found where it went. With no modem port there
// is nothing to look at. Where the events cannot be had, every listing looks at every process.
//
// Not every holder can be seen. This process sees the descriptors of the processes it may
// inspect, as root may all of them and an ordinary user those of its own; a process that opened
// the port before another one's listing, then passed it on while it keeps it itself, is found
// only when it or the port next changes; a descriptor of a thread that shares none with its
// process (/proc/PID/task/TID/fd) is not looked at; and a process of root that opens the device
// by a node of its own making, outside the devices folder, raises no event on the port's node,
// and is found at the next event.
//
// A holder is allowed when it is ModemManager or NetworkManager (its kernel name and the file
// of its program both so named, running as root), a pppd (running as root and named pppd by
// the kernel or by its program's file, as the pppd layer tells one), or a process started,
// directly or not, by such a pppd, as its chat script is.
class ModemPortHolders {
  public:
    explicit ModemPortHolders(ModemPorts ports = ModemPorts(),
                              std::filesystem::path procFolder = "/proc");
    ModemPortHolders(const ModemPortHolders&) = delete;
    ModemPortHolders& operator=(const ModemPortHolders&) = delete;
    ~ModemPortHolders();

    // The ports the modem layer names (see ModemPorts::setNamedPorts); looked at afresh.
    void setNamedPorts(std::vector<std::filesystem::path> nodes);

    // Every holder of a modem port, each process once for each port; nothing when the process
    // folder could not be read.
    std::optional<std::vector<PortHolder>> list();

    // Whether the process of that holder is still the one listed, holds a modem port and is not
    // allowed to.
    bool stillHolds(const PortHolder& holder);

    // The descriptor that becomes readable when an event is pending; -1 where there are none.
    int eventsDescriptor() const { return events_.get(); }
    // Reads the pending events, so that the next listing acts on them.
    void takeEvents();

    // How many times every process was looked at: what the events save.
    std::size_t fullScans() const { return fullScans_; }

  private:
    enum class Watched { Port, Devices, Udev };

    void refreshPorts();
    bool watch(const std::filesystem::path& path, std::uint32_t mask, Watched kind);
    std::optional<std::vector<PortHolder>> scanEveryProcess();
    bool rememberedStillHold();
    std::optional<PortHolder> lookAt(FolderReader& folder, pid_t pid) const;
    std::vector<std::size_t> portsHeldBy(int procFd, pid_t pid) const;
    bool isAllowed(FolderReader& folder, pid_t pid) const;

    ModemPorts source_;
    std::filesystem::path procFolder_;
    std::vector<ModemPort> ports_;
    FileDescriptor events_;
    std::unordered_map<int, Watched> watches_;
    bool portsChanged_ = true;
    // Whether every port's node is watched, and the devices folder, where ports come and go;
    // without the one every listing looks at every process, without the other at every port.
    bool portsWatched_ = false;
    bool devicesWatched_ = false;
    bool scanDue_ = true;
    std::vector<PortHolder> remembered_;
    std::size_t fullScans_ = 0;
};

}  // namespace platform::linux_backend
