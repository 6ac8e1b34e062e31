// SPDX-License-Identifier: MIT
#include "platform/linux/modem_ports.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/linux/bounded_file.h"

namespace platform::linux_backend {
namespace {

constexpr std::size_t kAttributeBytes = 4096;
constexpr std::size_t kUdevRecordBytes = 1 << 16;
constexpr std::string_view kModemPortType = "E:ID_MM_PORT_TYPE_AT_";  // a port of AT commands
constexpr std::array<std::string_view, 3> kModemSerialDrivers = {"option", "qcserial", "sierra"};

// A name of the family followed by its number alone.
bool isNamedAs(std::string_view name, std::string_view family) {
    if (!name.starts_with(family) || name.size() == family.size()) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(family.size()), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

std::string attribute(const std::filesystem::path& file) {
    std::string text = BoundedFile::read(file, kAttributeBytes).content;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// "MAJOR:MINOR", as the kernel writes a device's number.
std::optional<dev_t> deviceNumber(std::string_view text) {
    unsigned int major = 0;
    unsigned int minor = 0;
    const char* end = text.data() + text.size();
    const auto [colon, majorError] = std::from_chars(text.data(), end, major);
    if (majorError != std::errc() || colon == end || *colon != ':') return std::nullopt;
    const auto [last, minorError] = std::from_chars(colon + 1, end, minor);
    if (minorError != std::errc() || last != end) return std::nullopt;
    return ::makedev(major, minor);
}

std::optional<dev_t> characterDevice(const std::filesystem::path& node) {
    struct stat file {};
    if (::stat(node.c_str(), &file) != 0 || !S_ISCHR(file.st_mode)) return std::nullopt;
    return file.st_rdev;
}

// The USB interface a port belongs to: its device for a ttyACM port, the device's parent for
// the port of a USB serial driver.
std::optional<std::filesystem::path> usbInterfaceOf(const std::filesystem::path& port) {
    std::error_code error;
    std::filesystem::path device = std::filesystem::canonical(port / "device", error);
    if (error) return std::nullopt;
    for (int level = 0; level < 2; ++level, device = device.parent_path()) {
        if (std::filesystem::exists(device / "bInterfaceClass", error)) return device;
    }
    return std::nullopt;
}

// A port named by the modem layer is shown by its path under the devices folder, or its name.
std::string shownName(const std::filesystem::path& node, const std::filesystem::path& devices) {
    const std::filesystem::path relative = node.lexically_relative(devices);
    if (!relative.empty() && *relative.begin() != "..") return relative.string();
    return node.filename().string();
}

}  // namespace

ModemPorts::ModemPorts(ModemPortPlaces places) : places_(std::move(places)) {}

void ModemPorts::setNamedPorts(std::vector<std::filesystem::path> nodes) {
    named_ = std::move(nodes);
}

std::vector<ModemPort> ModemPorts::list() const {
    std::vector<ModemPort> ports;
    const auto add = [&ports](ModemPort port) {
        if (std::none_of(ports.begin(), ports.end(),
                         [&port](const ModemPort& p) { return p.device == port.device; }))
            ports.push_back(std::move(port));
    };
    for (const std::filesystem::path& node : named_) {
        const std::optional<dev_t> device = characterDevice(node);
        if (device) add({shownName(node, places_.devices), node, *device});
    }
    std::error_code error;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(places_.ttyClass, error)) {
        std::string name = entry.path().filename().string();
        if (isNamedAs(name, "ttyACM") || isNamedAs(name, "ttyUSB")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (std::string& name : names) {
        const std::optional<dev_t> device =
            deviceNumber(attribute(places_.ttyClass / name / "dev"));
        const std::filesystem::path node = places_.devices / name;
        if (!device || characterDevice(node) != device || !isModemPort(name, *device)) continue;
        add({std::move(name), node, *device});
    }
    return ports;
}

bool ModemPorts::isModemPort(const std::string& name, dev_t device) const {
    return kernelMarksModem(name) || udevMarksModem(device);
}

bool ModemPorts::kernelMarksModem(const std::string& name) const {
    const std::optional<std::filesystem::path> interface = usbInterfaceOf(places_.ttyClass / name);
    if (!interface) return false;
    return isNamedAs(name, "ttyACM") ? isAtCommandAcm(*interface) : isModemSerialDriver(*interface);
}

bool ModemPorts::isAtCommandAcm(const std::filesystem::path& interface) {
    if (attribute(interface / "bInterfaceClass") != "02" ||
        attribute(interface / "bInterfaceSubClass") != "02")
        return false;
    const std::string protocol = attribute(interface / "bInterfaceProtocol");
    return protocol.size() == 2 && protocol[0] == '0' && protocol[1] >= '1' && protocol[1] <= '6';
}

bool ModemPorts::isModemSerialDriver(const std::filesystem::path& interface) {
    std::error_code error;
    const std::filesystem::path driver = std::filesystem::read_symlink(interface / "driver", error);
    if (error) return false;
    return std::find(kModemSerialDrivers.begin(), kModemSerialDrivers.end(),
                     driver.filename().string()) != kModemSerialDrivers.end();
}

// udev keeps a record of each device, "cMAJOR:MINOR" for a character device, one "E:KEY=VALUE"
// line for each of its properties.
bool ModemPorts::udevMarksModem(dev_t device) const {
    std::array<char, 32> file{};
    std::snprintf(file.data(), file.size(), "c%u:%u", ::major(device), ::minor(device));
    const std::string record =
        BoundedFile::read(places_.udevData / file.data(), kUdevRecordBytes).content;
    std::string_view rest(record);
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        if (line.starts_with(kModemPortType) && line.ends_with("=1")) return true;
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return false;
}

}  // namespace platform::linux_backend
