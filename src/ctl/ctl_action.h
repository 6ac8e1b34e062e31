// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusPendingCall>
#include <QString>

#include "bus/guard_client.h"

namespace ctl {

// A command of dialsentryctl that asks the service to act (hang-up, reload, snapshot, allow
// NAME): its word, what it asks and what it says once done, one line each of ctl_action.cpp,
// whose usage text names them too. A new method of the service is a line there.
struct CtlAction {
    const char* word;
    // Its one operand, a name, said missing in these words (under the "ctl" context); none for a
    // command without one.
    const char* nameMissing;
    QDBusPendingCall (*ask)(bus::GuardClient& service, const QString& name);
    // What a granted call did, in the user's words.
    QString (*done)(const bus::GuardClient::Answer& answer, const QString& name);
    // What a refusal means, in the user's words.
    QString (*said)(const QString& errorName, const QString& detail);
};

// None for a word of no such command.
const CtlAction* ctlActionNamed(const QString& word);
// Every command, the reading ones too, and the exit statuses, in the user's language.
QString ctlUsage();

}  // namespace ctl
