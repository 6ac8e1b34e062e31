// SPDX-License-Identifier: MIT
#include "doubles/watch_harness.h"

namespace doubles {

guard::Watch& WatchHarness::create() {
    watch = std::make_unique<guard::Watch>(*remoteAccess, power, runtime());
    QObject::connect(watch.get(), &guard::Watch::statusChanged,
                     [this](const QString& caption) { status = caption; });
    QObject::connect(watch.get(), &guard::Watch::entriesListed,
                     [this](const QStringList& names) { listed << names; });
    QObject::connect(watch.get(), &guard::Watch::snapshotNotSaved,
                     [this](const QString& message) { notSaved << message; });
    QObject::connect(watch.get(), &guard::Watch::hungUp,
                     [this](const guard::HangUpReport& report) { hangUps.push_back(report); });
    QObject::connect(watch.get(), &guard::Watch::powerOffRequested,
                     [this](const QString& time, bool accepted, std::uint32_t error) {
                         powerOffs.push_back({time, accepted, error});
                     });
    QObject::connect(watch.get(), &guard::Watch::powerOffSoon,
                     [this](const QString& time) { powerOffWarnings << time; });
    return *watch;
}

guard::Watch& WatchHarness::load() {
    if (!watch) create();
    watch->EnumTelf();
    return *watch;
}

}  // namespace doubles
