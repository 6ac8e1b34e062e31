// SPDX-License-Identifier: MIT
#include "guard_service.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

#include "bus_errors.h"
#include "dialsentry1_adaptor.h"
#include "guard/authorized_file.h"
#include "guard/name_text.h"
#include "guard/status.h"
#include "schedule/time_text.h"

namespace service {
namespace {

// The entries refused because they were rewritten, only in a report that has some: "changed",
// with what each dialed then and dials now in "dialsBefore" and "dialsAfter".
void addChanges(QVariantMap& map, const std::vector<guard::EntryChange>& changes) {
    if (changes.empty()) return;
    QStringList changed;
    QStringList dialsBefore;
    QStringList dialsAfter;
    for (const guard::EntryChange& change : changes) {
        changed << guard::nameText(change.name);
        dialsBefore << QString::fromStdString(change.dialBefore);
        dialsAfter << QString::fromStdString(change.dialAfter);
    }
    map.insert(QStringLiteral("changed"), changed);
    map.insert(QStringLiteral("dialsBefore"), dialsBefore);
    map.insert(QStringLiteral("dialsAfter"), dialsAfter);
}

// Both schedules in the record's words: "chiusura connessione alle 22:30, spegnimento spento".
QString schedulesText(const guard::Watch::Schedule& disconnect,
                      const guard::Watch::Schedule& shutdown) {
    return QStringLiteral("chiusura connessione %1, spegnimento %2")
        .arg(disconnect.checked ? QStringLiteral("alle %1").arg(disconnect.time)
                                : QStringLiteral("spenta"),
             shutdown.checked ? QStringLiteral("alle %1").arg(shutdown.time)
                              : QStringLiteral("spento"));
}

QString namesText(const QStringList& names) {
    QStringList quoted;
    for (const QString& name : names) quoted << QStringLiteral("«%1»").arg(name);
    return quoted.isEmpty() ? QStringLiteral("nessuna") : quoted.join(QStringLiteral(", "));
}

QString stepKey(record::Episode::Step step) {
    return step == record::Episode::Step::Changed ? QStringLiteral("changed")
                                                  : QStringLiteral("started");
}

}  // namespace

GuardService::GuardService(guard::Watch& watch, QString backend, record::EventLog& log,
                           SchedulesFile& schedules, IdentitiesFile& identities,
                           PolkitAuthority& polkit, QDBusConnection bus,
                           std::function<QDateTime()> now)
    : watch_(watch),
      backend_(std::move(backend)),
      log_(log),
      schedules_(schedules),
      identities_(identities),
      polkit_(polkit),
      bus_(std::move(bus)),
      episodes_(std::move(now)),
      gate_(bus_, polkit_, log_) {
    new Dialsentry1Adaptor(this);
    connectWatch();
    connectEpisodes();
}

bool GuardService::publish(QString* error) {
    if (!bus_.registerObject(QLatin1String(kPath), this, QDBusConnection::ExportAdaptors)) {
        *error = QStringLiteral("impossibile esporre %1: %2")
                     .arg(QLatin1String(kPath), bus_.lastError().message());
        return false;
    }
    const QString refusal = takeName();
    if (!refusal.isEmpty()) {
        *error = QStringLiteral("impossibile prendere il nome %1: %2")
                     .arg(QLatin1String(kName), refusal);
        return false;
    }
    return true;
}

// Empty once the name is ours; otherwise the bus's own refusal (its policy), or who holds the
// name. The connection's registerService() alone tells neither.
QString GuardService::takeName() {
    QDBusConnectionInterface* bus = bus_.interface();
    if (bus == nullptr) return bus_.lastError().message();
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus->registerService(QLatin1String(kName));
    if (!reply.isValid())
        return QStringLiteral("%1 (%2)").arg(reply.error().message(), reply.error().name());
    // Asked again through the connection, which then counts the name as its own.
    if (reply.value() == QDBusConnectionInterface::ServiceRegistered &&
        bus_.registerService(QLatin1String(kName)))
        return {};
    const QDBusReply<QString> owner = bus->serviceOwner(QLatin1String(kName));
    if (!owner.isValid() || owner.value().isEmpty())
        return QStringLiteral("il bus non l'ha concesso");
    const QDBusReply<uint> pid = bus->servicePid(owner.value());
    return pid.isValid() ? QStringLiteral("lo possiede già %1 (processo %2)")
                               .arg(owner.value())
                               .arg(pid.value())
                         : QStringLiteral("lo possiede già %1").arg(owner.value());
}

void GuardService::applyKeptSchedules() {
    QString problem;
    const SchedulesFile::Schedules kept = schedules_.load(&problem);
    if (!problem.isEmpty()) {
        log_.settingsNotKept(QStringLiteral("Orari non letti, restano spenti: %1").arg(problem));
    }
    watch_.setDisconnectSchedule(kept.disconnect);
    watch_.setShutdownSchedule(kept.shutdown);
    announce({QStringLiteral("DisconnectEnabled"), QStringLiteral("DisconnectTime"),
              QStringLiteral("ShutdownEnabled"), QStringLiteral("ShutdownTime")});
}

void GuardService::applyKeptIdentities() {
    const guard::AuthorizedList& list = watch_.list();
    if (list.kind != guard::AuthorizedList::Kind::Snapshot || list.path.isEmpty()) return;
    QString problem;
    const std::vector<IdentitiesFile::Row> kept = identities_.load(&problem);
    if (!problem.isEmpty()) {
        log_.snapshotNotSaved(
            QStringLiteral("Identità delle connessioni autorizzate non lette, riprese dalla "
                           "rubrica: %1")
                .arg(problem));
    }
    if (kept.empty()) {
        entriesTaken({QStringLiteral("AuthorizedNames")});
        return;
    }
    std::vector<std::string> names;
    std::vector<std::string> identities;
    std::vector<std::string> dials;
    for (const IdentitiesFile::Row& row : kept) {
        names.push_back(row.name);
        identities.push_back(row.identity);
        dials.push_back(row.dial);
    }
    watch_.restoreKnownEntries(names, identities, dials);
    announce({QStringLiteral("AuthorizedDials")});
}

QVariantMap GuardService::busReport(const guard::HangUpReport& report, const QString& episode) {
    QStringList notHungUp;
    QStringList reasons;
    QList<uint> reasonCodes;
    for (const guard::HangUpFailure& failure : report.failed) {
        notHungUp << guard::nameText(failure.name);
        reasons << guard::resultText(failure.result);
        reasonCodes << failure.result;
    }
    QVariantMap map{
        {QStringLiteral("at"), QVariant::fromValue(report.at.toMSecsSinceEpoch())},
        {QStringLiteral("cause"), guard::hangUpCauseKey(report.cause)},
        {QStringLiteral("late"), report.late},
        {QStringLiteral("interrupted"), report.interrupted()},
        {QStringLiteral("unauthorized"), guard::nameTexts(report.unauthorized)},
        {QStringLiteral("found"), guard::nameTexts(report.found)},
        {QStringLiteral("hungUp"), guard::nameTexts(report.hungUp)},
        {QStringLiteral("notHungUp"), notHungUp},
        {QStringLiteral("pending"), guard::nameTexts(report.pending)},
        {QStringLiteral("reasons"), reasons},
        {QStringLiteral("reasonCodes"), QVariant::fromValue(reasonCodes)},
        {QStringLiteral("episode"), episode},
    };
    addChanges(map, report.changed);
    return map;
}

QString GuardService::ListSource() const {
    return watch_.list().kind == guard::AuthorizedList::Kind::Administrator
               ? QStringLiteral("administrator")
               : QStringLiteral("snapshot");
}

QString GuardService::State() const {
    switch (watch_.status().kind) {
        case guard::Status::Kind::None:
            return QStringLiteral("none");
        case guard::Status::Kind::Active:
            return QStringLiteral("active");
        case guard::Status::Kind::Interrupted:
            return QStringLiteral("interrupted");
        case guard::Status::Kind::NotInterrupted:
            return QStringLiteral("not-interrupted");
        case guard::Status::Kind::Blind:
            return QStringLiteral("blind");
    }
    return {};
}

QString GuardService::StateReasonText() const {
    const guard::Status& status = watch_.status();
    return status.reason == 0 ? QString() : guard::resultText(status.reason);
}

void GuardService::connectWatch() {
    connect(&watch_, &guard::Watch::hungUp, &episodes_, &record::Episodes::hungUp);
    connect(&watch_, &guard::Watch::statusChanged, this, &GuardService::checked);
    connect(&watch_, &guard::Watch::snapshotNotSaved, this,
            [this](const QString& message) { log_.snapshotNotSaved(message); });
    connect(&watch_, &guard::Watch::authorizedListChanged, this,
            [this](const QStringList& names, guard::ListProblem problem) {
                log_.authorizedList(watch_.authorizedFilePath(), names, problem);
                entriesTaken({QStringLiteral("AuthorizedNames"), QStringLiteral("ListProblem")});
            });
    connect(&watch_, &guard::Watch::snapshotTaken, this, [this] {
        entriesTaken({QStringLiteral("AuthorizedNames"), QStringLiteral("ListProblem")});
    });
    connect(&watch_, &guard::Watch::entryChanged, this, &GuardService::entryChanged);
    connect(&watch_, &guard::Watch::powerOff, this, &GuardService::powerOff);
    connect(&watch_, &guard::Watch::powerOffSoon, this, [this](const QString& time) {
        Q_EMIT PowerOff(QStringLiteral("soon"), time, QString());
    });
}

void GuardService::connectEpisodes() {
    connect(&episodes_, &record::Episodes::interrupted, this,
            [this](const guard::HangUpReport& report) {
                log_.hungUp(report);
                toldHangUp(busReport(report));
            });
    connect(
        &episodes_, &record::Episodes::hangUpFailure, this,
        [this](const guard::HangUpReport& report, record::Episode::Step step, int attempts) {
            log_.hangUpFailure(report, step, attempts);
            if (step == record::Episode::Step::Started || step == record::Episode::Step::Changed) {
                toldHangUp(busReport(report, stepKey(step)));
            } else if (step == record::Episode::Step::Ended) {
                Q_EMIT TroubleEnded(QStringLiteral("hang-up-failure"));
            }
        });
    connect(&episodes_, &record::Episodes::blind, this,
            [this](std::uint32_t reason, record::Episode::Step step, int attempts) {
                log_.blind(reason, step, attempts);
                if (step == record::Episode::Step::Ended)
                    Q_EMIT TroubleEnded(QStringLiteral("blind"));
            });
}

// The list was taken afresh, and with it what its entries dial: kept beside the snapshot, and
// told with the properties that changed.
void GuardService::entriesTaken(const QStringList& properties) {
    if (const QString failure = identities_.save(watch_.knownEntries()); !failure.isEmpty()) {
        log_.snapshotNotSaved(QStringLiteral("Impossibile salvare le identità delle connessioni "
                                             "autorizzate in %1: %2")
                                  .arg(identities_.path(), failure));
    }
    announce(properties + QStringList{QStringLiteral("AuthorizedDials")});
}

void GuardService::entryChanged(const guard::EntryChange& change) {
    log_.entryChanged(change);
    Q_EMIT EntryChanged(guard::nameText(change.name), QString::fromStdString(change.dialBefore),
                        QString::fromStdString(change.dialAfter));
}

// The state is told when it changes; the record and the episodes hear of every check.
void GuardService::checked(const guard::Status& status) {
    episodes_.checked(status);
    if (status != shownStatus_) {
        shownStatus_ = status;
        Q_EMIT StateChanged(State(), StateName(), StateReason(), StateReasonText());
        announce({QStringLiteral("State"), QStringLiteral("StateName"),
                  QStringLiteral("StateReason"), QStringLiteral("StateReasonText")});
    }
    if (watch_.activeNames() != shownActive_) {
        shownActive_ = watch_.activeNames();
        announce({QStringLiteral("ActiveConnections")});
    }
}

void GuardService::toldHangUp(const QVariantMap& report) {
    lastHangUp_ = report;
    Q_EMIT HungUp(report);
    announce({QStringLiteral("LastHangUp")});
}

void GuardService::powerOff(const guard::PowerOffReport& report) {
    log_.powerOff(report);
    const QString kind = report.missed     ? QStringLiteral("missed")
                         : report.accepted ? QStringLiteral("accepted")
                                           : QStringLiteral("refused");
    const QString detail = report.accepted || report.missed ? QString()
                           : report.detail.isEmpty()        ? guard::powerOffReason(report.error)
                                                            : report.detail;
    Q_EMIT PowerOff(kind, report.time, detail);
}

QVariantMap GuardService::HangUpAll() {
    setDelayedReply(true);
    gate_.run(message(), QLatin1String(kHangUpAction),
              QStringLiteral("interruzione di tutte le connessioni"),
              [this](const QDBusMessage& call) {
                  const guard::HangUpReport report = watch_.hangUpOnRequest();
                  return CallGate::Done{call.createReply(busReport(report)),
                                        QStringLiteral("interruzione di tutte le connessioni: %1")
                                            .arg(namesText(guard::nameTexts(report.found)))};
              });
    return {};
}

void GuardService::SetSchedules(bool disconnectEnabled, const QString& disconnectTime,
                                bool shutdownEnabled, const QString& shutdownTime) {
    const std::optional<QString> disconnect = schedule::readExactTimeText(disconnectTime);
    const std::optional<QString> shutdown = schedule::readExactTimeText(shutdownTime);
    if (!disconnect || !shutdown) {
        sendErrorReply(QLatin1String(bus_error::kInvalidTime),
                       QStringLiteral("Invalid time: \"%1\". Use HH:MM.")
                           .arg(disconnect ? shutdownTime : disconnectTime));
        return;
    }
    setDelayedReply(true);
    const SchedulesFile::Schedules wanted{{disconnectEnabled, *disconnect},
                                          {shutdownEnabled, *shutdown}};
    gate_.run(
        message(), QLatin1String(kManageAction),
        QStringLiteral("orari: %1").arg(schedulesText(wanted.disconnect, wanted.shutdown)),
        [this, wanted](const QDBusMessage& call) {
            const QString before =
                schedulesText(watch_.disconnectSchedule(), watch_.shutdownSchedule());
            watch_.setDisconnectSchedule(wanted.disconnect);
            watch_.setShutdownSchedule(wanted.shutdown);
            announce({QStringLiteral("DisconnectEnabled"), QStringLiteral("DisconnectTime"),
                      QStringLiteral("ShutdownEnabled"), QStringLiteral("ShutdownTime")});
            const QString failure = schedules_.save(wanted);
            if (!failure.isEmpty()) {
                log_.settingsNotKept(QStringLiteral("Orari in vigore ma non salvati in %1: %2")
                                         .arg(schedules_.path(), failure));
            }
            return CallGate::Done{
                call.createReply(),
                QStringLiteral("orari: %1 (prima: %2)")
                    .arg(schedulesText(wanted.disconnect, wanted.shutdown), before)};
        });
}

void GuardService::Authorize(const QString& name) {
    if (watch_.list().kind == guard::AuthorizedList::Kind::Administrator) {
        sendErrorReply(QLatin1String(bus_error::kAdministratorsList),
                       QStringLiteral("The administrator's list %1 is in force: a name is added "
                                      "to it only there.")
                           .arg(watch_.list().path));
        return;
    }
    const std::string line = name.toStdString();
    if (!guard::canBeAListLine(line)) {
        sendErrorReply(QLatin1String(bus_error::kInvalidName),
                       QStringLiteral("The name cannot be a line of the list."));
        return;
    }
    setDelayedReply(true);
    gate_.run(message(), QLatin1String(kManageAction),
              QStringLiteral("autorizzazione di «%1»").arg(guard::nameText(line)),
              [this, line](const QDBusMessage& call) { return authorized(call, line); });
}

// Once polkit said yes; the settings may have been read again meanwhile.
CallGate::Done GuardService::authorized(const QDBusMessage& call, const std::string& name) {
    if (watch_.list().kind == guard::AuthorizedList::Kind::Administrator) {
        return {call.createErrorReply(QLatin1String(bus_error::kAdministratorsList),
                                      QStringLiteral("The administrator's list is in force.")),
                QStringLiteral("nessuna: è in vigore l'elenco dell'amministratore")};
    }
    if (const QString failure = watch_.authorize(name); !failure.isEmpty()) {
        return {call.createErrorReply(QDBusError::Failed, failure),
                QStringLiteral("nessuna: %1").arg(failure)};
    }
    // The user the bus knows the caller as, never what the caller says.
    const QDBusReply<uint> uid = bus_.interface()->serviceUid(call.service());
    log_.authorized(guard::nameText(name), watch_.authorizedFilePath(),
                    uid.isValid() ? std::optional<uint>(uid.value()) : std::nullopt);
    entriesTaken({QStringLiteral("AuthorizedNames")});
    return {call.createReply(), QStringLiteral("«%1» autorizzata in %2")
                                    .arg(guard::nameText(name), watch_.authorizedFilePath())};
}

void GuardService::Reload() {
    if (!administration_) {
        sendErrorReply(QDBusError::NotSupported, QStringLiteral("Reload is not offered here."));
        return;
    }
    setDelayedReply(true);
    gate_.run(message(), QLatin1String(kManageAction),
              QStringLiteral("rilettura delle impostazioni"), [this](const QDBusMessage& call) {
                  administration_->reload(false);
                  return CallGate::Done{call.createReply(),
                                        QStringLiteral("impostazioni rilette: elenco %1 (%2 nomi)")
                                            .arg(ListFile())
                                            .arg(watch_.authorizedNames().size())};
              });
}

QStringList GuardService::Snapshot(QStringList& removed) {
    if (!administration_) {
        sendErrorReply(QDBusError::NotSupported, QStringLiteral("Snapshot is not offered here."));
        return {};
    }
    setDelayedReply(true);
    gate_.run(message(), QLatin1String(kManageAction),
              QStringLiteral("nuova istantanea della rubrica"),
              [this](const QDBusMessage& call) { return snapshotTaken(call); });
    Q_UNUSED(removed);
    return {};
}

CallGate::Done GuardService::snapshotTaken(const QDBusMessage& call) {
    const ServiceAdministration::SnapshotOutcome outcome = administration_->snapshot();
    if (!outcome.errorName.isEmpty()) {
        return {call.createErrorReply(outcome.errorName, outcome.detail),
                QStringLiteral("nessuna: istantanea non presa (%1)").arg(outcome.problem)};
    }
    announce({QStringLiteral("AuthorizedNames"), QStringLiteral("ListFile")});
    return {call.createReply({outcome.added, outcome.removed}),
            QStringLiteral("nuova istantanea in %1: aggiunte %2; tolte %3")
                .arg(ListFile(), namesText(outcome.added), namesText(outcome.removed))};
}

// org.freedesktop.DBus.Properties.PropertiesChanged with the properties' present values.
void GuardService::announce(const QStringList& properties) {
    QVariantMap changed;
    for (const QString& name : properties) changed.insert(name, property(name.toLatin1()));
    QDBusMessage signal = QDBusMessage::createSignal(
        QLatin1String(kPath), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    signal << QLatin1String(kName) << changed << QStringList();
    bus_.send(signal);
}

}  // namespace service
