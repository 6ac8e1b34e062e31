// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "guard/known_entries.h"

namespace service {

// What the service's authorized entries dialed and ran when it last took its list, kept in its
// state folder beside the snapshot (whose format it leaves alone): one line an entry, its name,
// dial identity and dial, each percent-encoded and parted by a tab, under a first line that
// names the format. Written whole or not at all (a new file renamed over the old one), never
// through a link.
class IdentitiesFile {
  public:
    struct Row {
        std::string name;
        std::string identity;
        std::string dial;

        friend bool operator==(const Row&, const Row&) = default;
    };

    explicit IdentitiesFile(QString path) : path_(std::move(path)) {}

    // Empty, or why the entries could not be kept.
    QString save(const guard::KnownEntries& entries) const;
    // The rows kept; nothing, with the reason in `problem`, when the file is not one this
    // program wrote (missing is no problem).
    std::vector<Row> load(QString* problem) const;

    const QString& path() const { return path_; }

  private:
    QString path_;
};

}  // namespace service
