// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace platform::linux_backend {

// Where the kernel and udev tell of the machine's serial ports; tests lay copies of their own.
struct ModemPortPlaces {
    std::filesystem::path ttyClass = "/sys/class/tty";
    std::filesystem::path udevData = "/run/udev/data";
    std::filesystem::path devices = "/dev";
};

// A serial port of a modem: the name it is shown by, its device node and the device number
// that node stands for, by which a process that holds it open is told whatever path it took.
struct ModemPort {
    std::string name;  // "ttyACM0", or the node's path under the devices folder ("pts/3")
    std::filesystem::path node;
    dev_t device = 0;

    bool operator==(const ModemPort&) const = default;
};

// The serial ports of the machine's modems. A port the modem layer names (the ports ModemManager
// lists for a modem) is one, whatever it is called. Of the others, a ttyACM* or ttyUSB* port is
// one when the kernel or udev marks it as a modem's:
//  - a ttyACM* port of a USB interface of the communications class (02) and its Abstract Control
//    Model (02), the USB class of modems, that speaks AT commands (protocol 01 to 06: V.250,
//    PCCA-101, GSM 07.07, 3GPP 27.007, TIA-CDMA); the virtual serial ports of boards and gadgets
//    that speak no protocol (00) are none;
//  - a ttyUSB* port whose USB interface is driven by a driver made for modems alone (option,
//    qcserial, sierra); the USB-to-serial adapters (ftdi_sio, pl2303, cp210x, ...) are none;
//  - a port that udev's database marks with a port type of ModemManager's
//    (ID_MM_PORT_TYPE_*=1), as its rules do for the ports of the modems they know.
// Its node is /dev/NAME, and only while it is a character device of the number the kernel gives
// the port: a node of another device under that name is never taken for it.
class ModemPorts {
  public:
    explicit ModemPorts(ModemPortPlaces places = {});

    // The ports the modem layer names, as paths of their nodes.
    void setNamedPorts(std::vector<std::filesystem::path> nodes);

    // Every modem port there is now, each device once.
    std::vector<ModemPort> list() const;

    const ModemPortPlaces& places() const { return places_; }

  private:
    bool isModemPort(const std::string& name, dev_t device) const;
    bool kernelMarksModem(const std::string& name) const;
    bool udevMarksModem(dev_t device) const;
    static bool isAtCommandAcm(const std::filesystem::path& interface);
    static bool isModemSerialDriver(const std::filesystem::path& interface);

    ModemPortPlaces places_;
    std::vector<std::filesystem::path> named_;
};

}  // namespace platform::linux_backend
