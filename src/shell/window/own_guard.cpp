// SPDX-License-Identifier: MIT
#include "window/own_guard.h"

namespace shell {

OwnGuard::OwnGuard(platform::RemoteAccess& ras, platform::Power& power,
                   platform::FormsRuntime runtime)
    : watch_(ras, power, std::move(runtime)) {
    connect(&watch_, &guard::Watch::judging, this, &GuardLink::statusChanged);
    connect(&watch_, &guard::Watch::statusChanged, this, &GuardLink::statusChanged);
    connect(&watch_, &guard::Watch::phonebookEmpty, this, &GuardLink::phonebookEmpty);
    connect(&watch_, &guard::Watch::entriesListed, this, [this](const QStringList& names) {
        Q_EMIT entriesListed(names, watch_.knownEntries().dials());
    });
    connect(&watch_, &guard::Watch::snapshotTaken, this,
            [this](const QString& path) { Q_EMIT described(QString(), path); });
    connect(&watch_, &guard::Watch::snapshotNotSaved, this, &GuardLink::notice);
    connect(&watch_, &guard::Watch::hungUp, this, &GuardLink::hungUp);
}

void OwnGuard::start() {
    watch_.EnumTelf();
    watch_.checkNewConnections();
}

void OwnGuard::setSchedules(const Schedule& disconnect, const Schedule& shutdown) {
    watch_.setDisconnectSchedule(disconnect);
    watch_.setShutdownSchedule(shutdown);
}

}  // namespace shell
