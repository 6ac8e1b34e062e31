// SPDX-License-Identifier: MIT
#include "service_administration.h"

#include <QFile>

#include "bus/bus_errors.h"

namespace service {
namespace {

QStringList missingFrom(const QStringList& names, const QStringList& others) {
    QStringList missing;
    for (const QString& name : names) {
        if (!others.contains(name)) missing << name;
    }
    return missing;
}

}  // namespace

ServiceAdministration::ServiceAdministration(guard::Watch& watch, ServicePaths paths,
                                             record::EventLog& log,
                                             std::function<void()> applyKeptSettings)
    : watch_(watch),
      paths_(std::move(paths)),
      log_(log),
      applyKeptSettings_(std::move(applyKeptSettings)) {}

guard::AuthorizedList ServiceAdministration::listInForce(const ServicePaths& paths) {
    if (QFile::exists(paths.administratorsList()))
        return guard::AuthorizedList::administrator(paths.administratorsList());
    if (QFile::exists(paths.snapshot()))
        return guard::AuthorizedList::keptSnapshot(paths.snapshot());
    return guard::AuthorizedList::serviceSnapshot();
}

void ServiceAdministration::reload(bool bySignal) {
    watch_.useList(listInForce(paths_));
    applyKeptSettings_();
    log_.reloaded(bySignal, watch_.authorizedFilePath(), int(watch_.authorizedNames().size()));
}

ServiceAdministration::SnapshotOutcome ServiceAdministration::snapshot() {
    if (QFile::exists(paths_.administratorsList())) {
        return {.added = {},
                .removed = {},
                .errorName = QLatin1String(bus::error::kAdministratorsList),
                .detail = QStringLiteral("The administrator's list %1 is in force; the "
                                         "snapshot is not used while it is there.")
                              .arg(paths_.administratorsList()),
                .problem = QStringLiteral("è in vigore l'elenco dell'amministratore %1")
                               .arg(paths_.administratorsList())};
    }
    const QStringList before = watch_.authorizedNames();
    bool empty = false;
    QString notSaved;
    const QMetaObject::Connection emptied =
        QObject::connect(&watch_, &guard::Watch::phonebookEmpty, [&empty] { empty = true; });
    const QMetaObject::Connection failed =
        QObject::connect(&watch_, &guard::Watch::snapshotNotSaved,
                         [&notSaved](const QString& why) { notSaved = why; });
    watch_.useList(guard::AuthorizedList::serviceSnapshot());
    QObject::disconnect(emptied);
    QObject::disconnect(failed);
    if (empty) {
        return keepEarlier(bus::error::kPhonebookEmpty,
                           QStringLiteral("The phonebook has no entry; the kept snapshot stays."),
                           QStringLiteral("la rubrica non ha voci"));
    }
    if (!notSaved.isEmpty()) {
        return keepEarlier(bus::error::kSnapshotNotSaved,
                           QStringLiteral("The snapshot could not be saved in %1; the kept one "
                                          "stays.")
                               .arg(paths_.snapshot()),
                           notSaved);
    }
    const QStringList after = watch_.authorizedNames();
    return {.added = missingFrom(after, before),
            .removed = missingFrom(before, after),
            .errorName = {},
            .detail = {},
            .problem = {}};
}

// A snapshot that could not be had leaves the one kept before in force.
ServiceAdministration::SnapshotOutcome ServiceAdministration::keepEarlier(const char* errorName,
                                                                          const QString& detail,
                                                                          const QString& problem) {
    watch_.useList(listInForce(paths_));
    return {.added = {},
            .removed = {},
            .errorName = QLatin1String(errorName),
            .detail = detail,
            .problem = problem};
}

}  // namespace service
