// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "ctl_action.h"

namespace ctl {

// What dialsentryctl is asked to do, read from its command line:
//   dialsentryctl [--json] status | list | history [N]
//   dialsentryctl hang-up | reload | snapshot | allow NAME
//   dialsentryctl schedule hang-up|power-off HH:MM|off
//   dialsentryctl --help | --version
// --json may stand anywhere, and only with the reading commands. Anything else is a mistake,
// said in `mistake`.
struct CtlArguments {
    // Act: one of the service's methods, as `action` says (ctl_action.h).
    enum class Command { Status, List, History, Schedule, Act, Help, Version };
    enum class Which { HangUp, PowerOff };

    static constexpr int kHistoryCount = 100;

    Command command = Command::Help;
    bool json = false;
    int historyCount = kHistoryCount;
    Which which = Which::HangUp;
    std::optional<QString> time;        // HH:MM as given; none for "off"
    const CtlAction* action = nullptr;  // with Command::Act
    QString name;                       // the entry to allow
    QString mistake;                    // in the user's language; empty when the line is right

    // arguments[0] is the program.
    static CtlArguments read(const QStringList& arguments);
    bool reads() const {
        return command == Command::Status || command == Command::List ||
               command == Command::History;
    }
};

}  // namespace ctl
