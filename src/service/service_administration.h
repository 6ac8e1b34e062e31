// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "guard/watch.h"
#include "record/event_log.h"
#include "service_paths.h"

namespace service {

// What the administrator does to the service's list: which list is in force, reading the
// settings again (SIGHUP, Reload) and taking the snapshot afresh (Snapshot).
//
// The snapshot of the phonebook is taken once, at the service's first start, into its state
// folder, and every later start uses it as it is: an entry made while the service was down is
// never authorized by a restart. Only Snapshot takes it again.
class ServiceAdministration {
  public:
    // What a new snapshot added and removed; on failure the error's name, its English detail
    // and the record's words, and the kept snapshot stays in force.
    struct SnapshotOutcome {
        QStringList added;
        QStringList removed;
        QString errorName;
        QString detail;
        QString problem;
    };

    ServiceAdministration(guard::Watch& watch, ServicePaths paths, record::EventLog& log,
                          std::function<void()> applyKeptSettings);

    // The administrator's list when it is there; otherwise the kept snapshot, or a snapshot to
    // take when none is kept yet.
    static guard::AuthorizedList listInForce(const ServicePaths& paths);
    // The list and the schedules read again, and recorded as a reload.
    void reload(bool bySignal);
    SnapshotOutcome snapshot();

  private:
    SnapshotOutcome keepEarlier(const char* errorName, const QString& detail,
                                const QString& problem);

    guard::Watch& watch_;
    ServicePaths paths_;
    record::EventLog& log_;
    std::function<void()> applyKeptSettings_;
};

}  // namespace service
