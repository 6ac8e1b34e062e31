// SPDX-License-Identifier: MIT
#include "doubles/watch_harness.h"

namespace doubles {

guard::Watch& WatchHarness::create() {
    watch = std::make_unique<guard::Watch>(*remoteAccess, *powerLayer, runtime(), list);
    QObject::connect(watch.get(), &guard::Watch::statusChanged,
                     [this](const guard::Status& state) { status = guard::statusCaption(state); });
    QObject::connect(watch.get(), &guard::Watch::phonebookEmpty, [this] {
        status = QStringLiteral("Non sono presenti connessioni di Accesso Remoto.");
    });
    QObject::connect(watch.get(), &guard::Watch::entriesListed,
                     [this](const QStringList& names) { listed << names; });
    QObject::connect(watch.get(), &guard::Watch::snapshotNotSaved,
                     [this](const QString& message) { notSaved << message; });
    QObject::connect(watch.get(), &guard::Watch::hungUp,
                     [this](const guard::HangUpReport& report) { hangUps.push_back(report); });
    QObject::connect(watch.get(), &guard::Watch::powerOff,
                     [this](const guard::PowerOffReport& report) { powerOffs.push_back(report); });
    QObject::connect(watch.get(), &guard::Watch::told, [this](const guard::Fact& fact) {
        if (fact.kind == QLatin1String(guard::fact::kPowerOffSoon))
            powerOffWarnings << fact.field(QStringLiteral("time"));
    });
    return *watch;
}

guard::Watch& WatchHarness::load() {
    // A watch already built is kept, so a test can call create() and connect its own slots first.
    if (!watch) create();
    watch->EnumTelf();
    return *watch;
}

}  // namespace doubles
