// SPDX-License-Identifier: MIT
#include "platform/linux/proc_visibility.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <system_error>

namespace platform::linux_backend {
namespace {

constexpr std::string_view kHidePid = "hidepid=";
constexpr std::string_view kGroup = "gid=";

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

bool hidesProcesses(std::string_view hidePid) {
    return hidePid != "0" && hidePid != "off";
}

}  // namespace

bool ProcVisibility::hidesProcessesFromThisProcess(const std::filesystem::path& mountTable,
                                                   const std::filesystem::path& procFolder) {
    if (::geteuid() == 0) return false;
    const std::optional<Mount> mount = mountHolding(mountTable, procFolder);
    if (!mount) return true;
    if (mount->type != "proc") return false;
    std::optional<std::string_view> hidePid;
    std::optional<std::string_view> group;
    for (const std::string& option : mount->options) {
        if (option.starts_with(kHidePid))
            hidePid = std::string_view(option).substr(kHidePid.size());
        if (option.starts_with(kGroup)) group = std::string_view(option).substr(kGroup.size());
    }
    if (!hidePid || !hidesProcesses(*hidePid)) return false;
    return !group || !isInGroup(*group);
}

// The last mount of the table whose point holds the folder, the deepest one among them: a later
// mount on the same point covers the earlier ones.
std::optional<ProcVisibility::Mount> ProcVisibility::mountHolding(
    const std::filesystem::path& mountTable, const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::path real = std::filesystem::weakly_canonical(folder, error);
    if (error) real = folder;
    std::ifstream table(mountTable);
    if (!table) return std::nullopt;
    std::optional<Mount> holding;
    for (std::string line; std::getline(table, line);) {
        std::optional<Mount> mount = readMount(line);
        if (!mount || !holds(mount->point, real.native())) continue;
        if (!holding || mount->point.size() >= holding->point.size()) holding = std::move(mount);
    }
    if (table.bad()) return std::nullopt;
    return holding;
}

// A line of the mount table: id, parent, device, root, mount point, options, optional fields up
// to a lone "-", then the file system's type, its source and its own options.
std::optional<ProcVisibility::Mount> ProcVisibility::readMount(std::string_view line) {
    const std::vector<std::string_view> fields = split(line, ' ');
    const auto separator =
        std::find(fields.begin() + std::min<std::ptrdiff_t>(6, fields.size()), fields.end(), "-");
    if (fields.size() < 6 || fields.end() - separator < 4) return std::nullopt;
    Mount mount{unescaped(fields[4]), unescaped(separator[1]), {}};
    for (const std::string_view options : {fields[5], separator[3]}) {
        for (const std::string_view option : split(options, ','))
            mount.options.emplace_back(option);
    }
    return mount;
}

// The table writes blanks, newlines and backslashes of a path as three octal digits.
std::string ProcVisibility::unescaped(std::string_view field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        unsigned int code = 0;
        if (field[i] == '\\' && i + 3 < field.size() &&
            std::from_chars(field.data() + i + 1, field.data() + i + 4, code, 8).ptr ==
                field.data() + i + 4) {
            text += static_cast<char>(code);
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

bool ProcVisibility::holds(std::string_view mountPoint, std::string_view path) {
    if (mountPoint == "/") return path.starts_with('/');
    return path.starts_with(mountPoint) &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

bool ProcVisibility::isInGroup(std::string_view group) {
    gid_t id = 0;
    const auto [end, error] = std::from_chars(group.data(), group.data() + group.size(), id);
    if (error != std::errc() || end != group.data() + group.size()) return false;
    if (::getegid() == id) return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, id) != groups.begin() + got;
}

}  // namespace platform::linux_backend
