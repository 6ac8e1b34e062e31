// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/file_descriptor.h"
#include "support/stand_in_process.h"

namespace testsupport {

// A pseudo-terminal that a test presents as a modem's port: the modem layer names its far end
// (/dev/pts/N) as a port, and the test keeps the near end, where what a program writes to the
// "modem" arrives. The test itself never holds the far end open.
class ModemPort {
  public:
    ModemPort();

    const std::filesystem::path& node() const { return node_; }
    // The name the port is shown by: its node under /dev ("pts/3").
    std::string name() const;
    // Whether the text has arrived from the port within a few seconds; what came up to its end
    // is taken.
    bool received(const std::string& text);

    // A stand-in holder (tests/support/stand_in_port_holder.cpp) named `program`, started with
    // the argument vector given (its name first), that opens this port and writes `text` to it,
    // once it has written; nothing when it has not within a few seconds.
    std::unique_ptr<support::StandInProcess> startHolder(const QString& program,
                                                         const QStringList& arguments,
                                                         const std::string& text,
                                                         std::optional<uid_t> user = std::nullopt,
                                                         bool ignoreSigterm = false);

  private:
    platform::linux_backend::FileDescriptor near_;
    std::filesystem::path node_;
    std::string arrived_;
};

// The stand-in holder named so: minicom, ModemManager, NetworkManager or pppd.
QString standInHolder(const QString& program);

}  // namespace testsupport
