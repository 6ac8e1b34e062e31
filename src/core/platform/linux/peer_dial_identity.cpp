// SPDX-License-Identifier: MIT
#include "platform/linux/peer_dial_identity.h"

#include <sys/stat.h>

#include <QCryptographicHash>
#include <algorithm>
#include <array>

#include "platform/linux/dial_command.h"
#include "platform/linux/pppd_option_words.h"

namespace platform::linux_backend {
namespace {

constexpr std::size_t kFileLimit = 1 << 20;
constexpr std::size_t kMostFiles = 64;
constexpr std::size_t kMostDevices = 16;
constexpr int kMostDepth = 16;
constexpr std::string_view kPrefix = "pppd:";
constexpr std::string_view kDev = "/dev/";
constexpr std::string_view kChatNumber = "\\T";
constexpr std::string_view kPassword = "password";
constexpr std::size_t kNumberMaxLength = 64;

// The roles of the files, in the digest.
constexpr char kOptions = 'o';
constexpr char kUserOptions = 'u';
constexpr char kIncluded = 'i';
constexpr char kTtyOptions = 't';
constexpr char kProgram = 'x';
constexpr char kChatScript = 'c';
constexpr char kRelative = 'r';
constexpr char kOddPeer = 'n';
constexpr char kTooMany = 'm';

constexpr std::array kCommandOptions{std::string_view("connect"), std::string_view("init"),
                                     std::string_view("disconnect"), std::string_view("welcome"),
                                     std::string_view("pty")};
// Options whose value is no device, so that it is not taken for one.
constexpr std::array kValueOptions{
    std::string_view("user"),    std::string_view("name"),     std::string_view("remotename"),
    std::string_view("ifname"),  std::string_view("linkname"), std::string_view("logfile"),
    std::string_view("ipparam"), std::string_view("domain"),   std::string_view("plugin"),
    std::string_view("socket"),  std::string_view("password"), std::string_view("remotenumber")};

bool isPlainPeerName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

bool isCharacterDevice(const std::string& path) {
    struct stat device {};
    return ::stat(path.c_str(), &device) == 0 && S_ISCHR(device.st_mode);
}

template <std::size_t N>
bool isOneOf(std::string_view word, const std::array<std::string_view, N>& list) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

}  // namespace

PeerDialIdentity::PeerDialIdentity(const DialPlaces& places,
                                   const std::vector<std::string>& options)
    : places_(places) {
    readOptionsFile(kOptions, places_.pppFolder / "options", 0);
    if (places_.home) readOptionsFile(kUserOptions, *places_.home / ".ppprc", 0);
    readOptions(options, 0);
    readTtyOptions();
    identity_ = std::string(kPrefix) +
                QCryptographicHash::hash(fields_, QCryptographicHash::Sha256).toHex().toStdString();
    dial_ = dialFound();
}

void PeerDialIdentity::readOptionsFile(char role, const std::filesystem::path& path, int depth) {
    const std::filesystem::path named = path.lexically_normal();
    if (depth > kMostDepth || !optionFilesRead_.insert(named).second) return;
    const std::optional<std::string> content = look(role, named);
    if (!content) return;
    const std::vector<std::string> words = PppdOptionWords::split(*content);
    addWords(words);
    readOptions(words, depth);
}

// The words as pppd reads them, so that comments and layout count for nothing; the value of
// `password`, a secret that changes nothing of what is dialed, is left out.
void PeerDialIdentity::addWords(const std::vector<std::string>& words) {
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word =
            i > 0 && words[i - 1] == kPassword ? std::string_view() : std::string_view(words[i]);
        digest.addData(QByteArray::number(static_cast<qulonglong>(word.size())) + ':');
        digest.addData(QByteArrayView(word.data(), static_cast<qsizetype>(word.size())));
    }
    addField(digest.result().toStdString());
}

void PeerDialIdentity::addContent(std::string_view content) {
    addField(QCryptographicHash::hash(
                 QByteArrayView(content.data(), static_cast<qsizetype>(content.size())),
                 QCryptographicHash::Sha256)
                 .toStdString());
}

// A value given twice counts as pppd counts it: the last one; every file is read all the same.
void PeerDialIdentity::readOptions(const std::vector<std::string>& words, int depth) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const bool valued = i + 1 < words.size();
        if (word == "file" && valued) {
            const std::string& file = words[++i];
            if (file.starts_with('/')) {
                readOptionsFile(kIncluded, file, depth + 1);
            } else {
                dependsOnStartFolder_ = true;
                addField(std::string(1, kRelative) + file);
            }
        } else if (word == "call" && valued) {
            const std::string& peer = words[++i];
            if (isPlainPeerName(peer)) {
                readOptionsFile(kIncluded, places_.peers / peer, depth + 1);
            } else {
                addField(std::string(1, kOddPeer) + peer);
            }
        } else if (isOneOf(word, kCommandOptions) && valued) {
            readCommand(word, words[++i]);
        } else if (word == "number" && valued) {
            numberOption_ = words[++i];
        } else if (isOneOf(word, kValueOptions) && valued) {
            ++i;
        } else {
            noteDevice(word);
        }
    }
}

void PeerDialIdentity::readCommand(std::string_view option, const std::string& command) {
    const DialCommand dialCommand(command);
    for (const std::string& file : dialCommand.filesByPath()) {
        if (const std::optional<std::string> program = look(kProgram, file)) addContent(*program);
    }
    const std::string& chatFile = dialCommand.chatScriptFile();
    std::string dialed = dialCommand.dialedNumber();
    if (!chatFile.empty() && !chatFile.starts_with('/')) {
        dependsOnStartFolder_ = true;
        addField(std::string(1, kRelative) + chatFile);
    } else if (!chatFile.empty()) {
        const std::optional<std::string> script = look(kChatScript, chatFile);
        if (script) addContent(*script);
        if (script && dialed.empty()) dialed = DialCommand::numberDialedIn(*script);
    }
    if (option != "connect") return;
    connectDials_ = dialed;
    connectChatT_ = dialCommand.chatNumber();
}

// pppd takes a word that is no option for its device: a path, or a name of /dev.
void PeerDialIdentity::noteDevice(const std::string& word) {
    if (devices_.size() >= kMostDevices || word.empty()) return;
    std::string device;
    if (word.starts_with(kDev) || (word.starts_with('/') && isCharacterDevice(word))) {
        device = word;
    } else if (word.find('/') == std::string::npos && word != "." && word != ".." &&
               isCharacterDevice(std::string(kDev) + word)) {
        device = std::string(kDev) + word;
    }
    if (!device.empty() && std::find(devices_.begin(), devices_.end(), device) == devices_.end())
        devices_.push_back(std::move(device));
}

// pppd reads the options of its device's line last: /etc/ppp/options.ttyS0 for /dev/ttyS0,
// options.serial.by-id.x for /dev/serial/by-id/x, and none for /dev/tty, the terminal itself.
void PeerDialIdentity::readTtyOptions() {
    for (std::size_t d = 0; d < devices_.size(); ++d) {
        std::string tty = devices_[d];
        if (const std::size_t dev = tty.find(kDev); dev != std::string::npos)
            tty = tty.substr(dev + kDev.size());
        if (tty.empty() || tty == "tty") continue;
        std::replace(tty.begin(), tty.end(), '/', '.');
        readOptionsFile(kTtyOptions, places_.pppFolder / ("options." + tty), 0);
    }
}

// Whether the file is there and could be read, into the digest with its role and path; its
// content when it was read, for the caller to add as it counts.
std::optional<std::string> PeerDialIdentity::look(char role, const std::filesystem::path& path) {
    if (looked_.size() >= kMostFiles) {
        addField(std::string_view(&kTooMany, 1));
        return std::nullopt;
    }
    looked_.push_back(path);
    BoundedFile file = BoundedFile::read(path, kFileLimit);
    addField(std::string_view(&role, 1));
    // The user's own file is where that user's home is: its place is no part of what is dialed.
    addField(role == kUserOptions ? std::string_view("~/.ppprc") : std::string_view(path.native()));
    addField(std::string(1, static_cast<char>('0' + static_cast<int>(file.state))));
    if (file.state != BoundedFile::State::Read) return std::nullopt;
    return std::move(file.content);
}

// Each field with its length, so that no two lists of fields make the same bytes; of a file's
// content, its own digest.
void PeerDialIdentity::addField(std::string_view field) {
    fields_ += QByteArray::number(static_cast<qulonglong>(field.size())) + ':';
    fields_ += QByteArrayView(field.data(), static_cast<qsizetype>(field.size()));
}

// A number for people to read is digits and dialling characters alone; anything else read
// where a number should be (markup, a long text) shows as none.
std::string PeerDialIdentity::dialFound() const {
    const std::string& given = connectChatT_.empty() ? numberOption_ : connectChatT_;
    const std::string& number =
        connectDials_.empty() || connectDials_ == kChatNumber ? given : connectDials_;
    const bool readable =
        number.size() <= kNumberMaxLength && std::all_of(number.begin(), number.end(), [](char c) {
            return (c >= '0' && c <= '9') ||
                   std::string_view("*#+,wWpP").find(c) != std::string_view::npos;
        });
    return readable ? number : std::string();
}

}  // namespace platform::linux_backend
