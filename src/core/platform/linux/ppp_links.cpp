// SPDX-License-Identifier: MIT
#include "platform/linux/ppp_links.h"

#include <dirent.h>
#include <fcntl.h>
#include <net/if.h>
#include <net/if_arp.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/linux/file_descriptor.h"
#include "platform/linux/folder_reader.h"

namespace platform::linux_backend {
namespace {

// A number written alone on a line, in decimal or, with 0x before it, in hex.
template <typename Number>
std::optional<Number> numberIn(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    std::string_view digits = *text;
    while (digits.ends_with('\n')) digits.remove_suffix(1);
    int base = 10;
    if (digits.starts_with("0x")) {
        digits.remove_prefix(2);
        base = 16;
    }
    Number number{};
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), number, base);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty())
        return std::nullopt;
    return number;
}

int openFolder(const std::filesystem::path& folder) {
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

PppLinks::PppLinks(std::filesystem::path netClassFolder, std::filesystem::path runFolder)
    : netClassFolder_(std::move(netClassFolder)), runFolder_(std::move(runFolder)) {}

std::optional<std::vector<PppLink>> PppLinks::up() const {
    FileDescriptor folderFd(openFolder(netClassFolder_));
    if (!folderFd.valid()) {
        if (errno == ENOENT) return std::vector<PppLink>{};
        return std::nullopt;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::fdopendir(folderFd.get()), ::closedir);
    if (!folder) return std::nullopt;
    folderFd.release();
    FolderReader links(::dirfd(folder.get()));
    std::vector<PppLink> up;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(folder.get());
        if (entry == nullptr) {
            if (errno != 0) return std::nullopt;
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (std::optional<PppLink> link = readUpPppLink(links, std::string(name)))
            up.push_back(std::move(*link));
    }
    if (links.starved()) return std::nullopt;
    std::sort(up.begin(), up.end(),
              [](const PppLink& a, const PppLink& b) { return a.index < b.index; });
    return up;
}

std::optional<std::vector<PppLink>> PppLinks::unaccountedFor(std::vector<pid_t> pppds) const {
    std::optional<std::vector<PppLink>> links = up();
    if (!links || links->empty()) return links;
    const FileDescriptor runFd(openFolder(runFolder_));
    if (!runFd.valid() && errno != ENOENT) return std::nullopt;
    FolderReader run(runFd.get());
    std::vector<PppLink> unattributed;
    for (PppLink& link : *links) {
        const std::optional<pid_t> owner = pidFileOwner(run, link.name);
        const auto pppd = owner ? std::find(pppds.begin(), pppds.end(), *owner) : pppds.end();
        if (pppd != pppds.end()) {
            pppds.erase(pppd);
        } else {
            unattributed.push_back(std::move(link));
        }
    }
    if (run.starved()) return std::nullopt;
    const std::size_t accounted = std::min(unattributed.size(), pppds.size());
    unattributed.erase(unattributed.begin(),
                       unattributed.begin() + static_cast<std::ptrdiff_t>(accounted));
    return unattributed;
}

bool PppLinks::isUp(const PppLink& link) const {
    const FileDescriptor folderFd(openFolder(netClassFolder_));
    if (!folderFd.valid()) return false;
    FolderReader links(folderFd.get());
    const std::optional<PppLink> now = readUpPppLink(links, link.name);
    return now && now->index == link.index;
}

std::optional<PppLink> PppLinks::readUpPppLink(FolderReader& links, const std::string& name) {
    if (numberIn<int>(links.read(name + "/type")) != ARPHRD_PPP) return std::nullopt;
    const std::optional<unsigned int> flags = numberIn<unsigned int>(links.read(name + "/flags"));
    const std::optional<int> index = numberIn<int>(links.read(name + "/ifindex"));
    if (!flags || (*flags & IFF_UP) == 0 || !index || *index <= 0) return std::nullopt;
    return PppLink{name, *index};
}

// pppd writes its pid, and a newline, to NAME.pid in the run folder, which only root may write.
std::optional<pid_t> PppLinks::pidFileOwner(FolderReader& run, const std::string& linkName) {
    std::array<char, 32> buffer;
    const std::optional<std::string_view> content = run.readOnce(linkName + ".pid", buffer);
    if (!content) return std::nullopt;
    return numberIn<pid_t>(content->substr(0, content->find('\n')));
}

}  // namespace platform::linux_backend
