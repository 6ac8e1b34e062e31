// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/bounded_file.h"

namespace platform::linux_backend {

// Where pppd reads the options of a `pppd call PEER`.
struct DialPlaces {
    std::filesystem::path peers;
    std::filesystem::path pppFolder;            // its `options`, and `options.TTY` of a device
    std::optional<std::filesystem::path> home;  // where `.ppprc` is; none: the user has none
};

// What a pppd started with some options dials and runs (a peer's entry is `call NAME`), read
// from every file pppd reads for them, in pppd's order: the folder's `options`, the user's
// `~/.ppprc`, the options given (the peer file of a `call`), then `options.TTY` of each device
// they name (a word that is a device path, or the name of a character device of /dev, whose
// options file is named as pppd names it: the path after "/dev/", its slashes turned to dots).
// Every file that a `file` or `call` of those names is read as options too; every file that a
// `connect`, `init`, `disconnect`, `welcome` or `pty` command names by absolute path (the
// program, a script), and the file of its `chat -f`, is read as it is.
//
// The identity is a digest of what each of these files holds, in that order, with its role and
// path (but for `~/.ppprc`, whose path is the user's home): of an options file, its words as pppd
// reads them, so that comments and layout count for nothing, and without the value of
// `password`, a secret that changes nothing of what is dialed; of a program or a chat script, its
// bytes. A file that is not there, one that is no regular file or cannot be read (a FIFO, a
// device, a file this process may not read), and one larger than 1 MiB, each count as such, so
// that a file appearing, or growing past the limit, changes it, and nothing is ever waited for or
// read past the limit. Times, owners and modes count for nothing: a touch or an identical rewrite
// changes nothing. At most 64 files are read, and a file is read as options once, so that a
// `file` naming itself ends.
//
// A `file` or `chat -f` with a relative path reads a file of the folder pppd was started in,
// which no entry can tell: the peer then depends on its start folder. Secrets are never kept:
// pap-secrets and chap-secrets are none of these files, a `password` is left out, and of a chat
// script, which may hold a login's secret, only its digest and its ATD number are kept.
class PeerDialIdentity {
  public:
    PeerDialIdentity(const DialPlaces& places, const std::vector<std::string>& options);

    const std::string& identity() const { return identity_; }
    // The number dialed, where a `connect` command's chat script, its `chat -T` or the `number`
    // option tells it; empty otherwise.
    const std::string& dial() const { return dial_; }
    // Every file looked at, those that are not there too: a change to any of them may change
    // the identity.
    const std::vector<std::filesystem::path>& filesLookedAt() const { return looked_; }
    bool dependsOnStartFolder() const { return dependsOnStartFolder_; }

  private:
    void readOptionsFile(char role, const std::filesystem::path& path, int depth);
    void readOptions(const std::vector<std::string>& words, int depth);
    void readCommand(std::string_view option, const std::string& command);
    void readChatScript(const std::string& path);
    void noteDevice(const std::string& word);
    void readTtyOptions();
    std::optional<std::string> look(char role, const std::filesystem::path& path);
    void addWords(const std::vector<std::string>& words);
    void addContent(std::string_view content);
    void addField(std::string_view field);
    std::string dialFound() const;

    DialPlaces places_;
    QByteArray fields_;  // what the digest is taken of
    std::set<std::filesystem::path> optionFilesRead_;
    std::vector<std::filesystem::path> looked_;
    std::vector<std::string> devices_;
    std::string numberOption_;
    std::string connectDials_;  // the ATD number of the last `connect`
    std::string connectChatT_;  // its chat -T number
    bool dependsOnStartFolder_ = false;
    std::string identity_;
    std::string dial_;
};

}  // namespace platform::linux_backend
