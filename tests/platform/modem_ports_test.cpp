// SPDX-License-Identifier: MIT
// Which serial ports are a modem's: the kernel's ports and udev's records laid in a temporary
// folder as /sys/class/tty and /run/udev/data lay them, and device nodes that are links to the
// machine's /dev/null, /dev/zero and /dev/full, character devices any user may look at.

#include "platform/linux/modem_ports.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::linux_backend::ModemPort;
using platform::linux_backend::ModemPortPlaces;
using platform::linux_backend::ModemPorts;

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// A USB interface as the kernel shows one, and the port's place under it.
struct Interface {
    std::string interfaceClass;  // bInterfaceClass, "02"; empty for a port of no USB interface
    std::string subClass;
    std::string protocol;
    std::string driver;      // the interface's driver, "cdc_acm", "option"
    bool portBelow = false;  // the port is a device of its own under the interface (ttyUSB)
};

struct Case {
    const char* what;
    std::string name;  // the port's name under /sys/class/tty
    Interface interface;
    std::string udev;                // the port's udev record
    const char* node = "/dev/null";  // what the port's node in the devices folder stands for
    const char* number = "1:3";      // the port's number, as /sys/class/tty/NAME/dev tells it
    bool modem = false;
};

class ModemPortsTest : public ::testing::TestWithParam<Case> {
  protected:
    ModemPortsTest() {
        places = {root() / "class/tty", root() / "udev/data", root() / "dev"};
        fs::create_directories(places.ttyClass);
        fs::create_directories(places.udevData);
        fs::create_directories(places.devices);
    }

    fs::path root() const { return folder.path().toStdString(); }

    // The port as the kernel, udev and the devices folder show it.
    void lay(const Case& port) {
        const fs::path device = root() / "devices/usb1/1-1/1-1:1.0";
        if (!port.interface.interfaceClass.empty()) {
            write(device / "bInterfaceClass", port.interface.interfaceClass + "\n");
            write(device / "bInterfaceSubClass", port.interface.subClass + "\n");
            write(device / "bInterfaceProtocol", port.interface.protocol + "\n");
            fs::create_directories(root() / "drivers" / port.interface.driver);
            fs::create_symlink(root() / "drivers" / port.interface.driver, device / "driver");
        } else {
            fs::create_directories(device);
        }
        const fs::path portDevice = port.interface.portBelow ? device / port.name : device;
        fs::create_directories(portDevice);
        const fs::path classEntry = places.ttyClass / port.name;
        write(classEntry / "dev", std::string(port.number) + "\n");
        fs::create_symlink(portDevice, classEntry / "device");
        fs::create_symlink(port.node, places.devices / port.name);
        if (!port.udev.empty()) write(places.udevData / "c1:3", port.udev);
    }

    QTemporaryDir folder;
    ModemPortPlaces places;
};

const Interface kAtAcm{"02", "02", "01", "cdc_acm", false};

TEST_P(ModemPortsTest, TellsAModemsPortByTheKernelsAndUdevsMarks) {
    const Case& port = GetParam();
    lay(port);

    const std::vector<ModemPort> ports = ModemPorts(places).list();

    if (port.modem) {
        ASSERT_EQ(ports.size(), 1u) << port.what;
        EXPECT_EQ(ports[0].name, port.name);
        EXPECT_EQ(ports[0].node, places.devices / port.name);
        EXPECT_EQ(ports[0].device, ::makedev(1, 3));
    } else {
        EXPECT_TRUE(ports.empty()) << port.what;
    }
}

// A case of a port: what it is, and whether it is a modem's.
Case port(const char* what, std::string name, Interface interface, bool modem,
          std::string udev = {}, const char* node = "/dev/null", const char* number = "1:3") {
    return Case{what, std::move(name), std::move(interface), std::move(udev), node, number, modem};
}

const Interface kAdapter{"ff", "00", "00", "ftdi_sio", true};

INSTANTIATE_TEST_SUITE_P(
    Ports, ModemPortsTest,
    ::testing::Values(
        port("an ACM port that speaks AT commands", "ttyACM0", kAtAcm, true),
        port("an ACM port of 3GPP 27.007", "ttyACM0", {"02", "02", "05", "cdc_acm", false}, true),
        port("an ACM port of no protocol, a board's serial", "ttyACM0",
             {"02", "02", "00", "cdc_acm", false}, false),
        port("an ACM port of a vendor's protocol", "ttyACM0", {"02", "02", "ff", "cdc_acm", false},
             false),
        port("a data interface, no communications one", "ttyACM0",
             {"0a", "00", "00", "cdc_acm", false}, false),
        port("a port of a modem's serial driver", "ttyUSB0", {"ff", "ff", "ff", "option", true},
             true),
        port("a port of Qualcomm's modem driver", "ttyUSB3", {"ff", "00", "00", "qcserial", true},
             true),
        port("a USB to serial adapter", "ttyUSB0", kAdapter, false),
        port("an adapter that udev marks as a modem's port", "ttyUSB0", kAdapter, true,
             "E:ID_MM_CANDIDATE=1\nE:ID_MM_PORT_TYPE_AT_PRIMARY=1\n"),
        port("a port type that udev says it is not", "ttyUSB0", kAdapter, false,
             "E:ID_MM_PORT_TYPE_QCDM=0\n"),
        port("a port that udev only offers ModemManager to probe", "ttyUSB0", kAdapter, false,
             "E:ID_MM_CANDIDATE=1\n"),
        port("a port of no USB interface, that udev marks", "ttyACM7", {}, true,
             "E:ID_MM_PORT_TYPE_AT_PPP=1\n"),
        port("another family of ports", "ttyS0", kAtAcm, false, "E:ID_MM_PORT_TYPE_AT_PRIMARY=1\n"),
        port("a name of the family with more after its number", "ttyACM0x", kAtAcm, false),
        port("a node of another device under the port's name", "ttyACM0", kAtAcm, false, {},
             "/dev/zero"),
        port("a number the kernel does not write so", "ttyACM0", kAtAcm, false, {}, "/dev/null",
             "1-3"),
        port("a node that is no device", "ttyACM0", kAtAcm, false, {}, "/etc/hostname")),
    [](const ::testing::TestParamInfo<Case>& param) {
        return "Case" + std::to_string(param.index);
    });

TEST_F(ModemPortsTest, APortTheModemLayerNamesIsOneWhateverItIsCalled) {
    fs::create_symlink("/dev/zero", places.devices / "modem-at");
    fs::create_directories(places.devices / "pts");
    fs::create_symlink("/dev/full", places.devices / "pts/9");
    ModemPorts ports(places);
    ports.setNamedPorts({places.devices / "modem-at", places.devices / "pts/9", "/dev/null",
                         places.devices / "no-such-port", "/etc/hostname"});

    const std::vector<ModemPort> listed = ports.list();

    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0], (ModemPort{"modem-at", places.devices / "modem-at", ::makedev(1, 5)}));
    EXPECT_EQ(listed[1], (ModemPort{"pts/9", places.devices / "pts/9", ::makedev(1, 7)}));
    EXPECT_EQ(listed[2], (ModemPort{"null", "/dev/null", ::makedev(1, 3)}));
}

// A port that the kernel marks and the modem layer names too is one port, by its device.
TEST_F(ModemPortsTest, EachDeviceIsListedOnce) {
    lay(port("marked and named", "ttyACM0", kAtAcm, true));
    ModemPorts ports(places);
    ports.setNamedPorts({places.devices / "ttyACM0", "/dev/null"});

    const std::vector<ModemPort> listed = ports.list();

    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "ttyACM0");
}

}  // namespace
