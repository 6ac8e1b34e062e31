// SPDX-License-Identifier: MIT
#include "guard_service.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

#include "bus/bus_errors.h"
#include "bus/service_contract.h"
#include "dialsentry1_adaptor.h"
#include "guard/authorized_file.h"
#include "guard/name_text.h"
#include "guard/status.h"
#include "schedule/time_text.h"

namespace service {
namespace {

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
      recorder_(&log_, std::move(now)),
      gate_(bus_, polkit_, log_) {
    new Dialsentry1Adaptor(this);
    // Before the watch's other listeners: a check's episodes are found before its state is told.
    recorder_.follow(watch_);
    connectWatch();
    connectRecorder();
}

bool GuardService::publish(QString* error) {
    if (!bus_.registerObject(QLatin1String(bus::kPath), this, QDBusConnection::ExportAdaptors)) {
        *error = QStringLiteral("impossibile esporre %1: %2")
                     .arg(QLatin1String(bus::kPath), bus_.lastError().message());
        return false;
    }
    const QString refusal = takeName();
    if (!refusal.isEmpty()) {
        *error = QStringLiteral("impossibile prendere il nome %1: %2")
                     .arg(QLatin1String(bus::kName), refusal);
        return false;
    }
    return true;
}

// Empty once the name is ours; otherwise the bus's own refusal (its policy), or who holds the
// name. The connection's registerService() alone tells neither.
QString GuardService::takeName() {
    QDBusConnectionInterface* daemon = bus_.interface();
    if (daemon == nullptr) return bus_.lastError().message();
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        daemon->registerService(QLatin1String(bus::kName));
    if (!reply.isValid())
        return QStringLiteral("%1 (%2)").arg(reply.error().message(), reply.error().name());
    // Asked again through the connection, which then counts the name as its own.
    if (reply.value() == QDBusConnectionInterface::ServiceRegistered &&
        bus_.registerService(QLatin1String(bus::kName)))
        return {};
    const QDBusReply<QString> owner = daemon->serviceOwner(QLatin1String(bus::kName));
    if (!owner.isValid() || owner.value().isEmpty())
        return QStringLiteral("il bus non l'ha concesso");
    const QDBusReply<uint> pid = daemon->servicePid(owner.value());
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
    // What load() returned is put into force even when it reported a problem; the problem is only
    // recorded.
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

QString GuardService::ListSource() const {
    return bus::listSourceKey(watch_.list().kind);
}

QString GuardService::State() const {
    return bus::stateKey(watch_.status().kind);
}

QString GuardService::StateReasonText() const {
    const guard::Status& status = watch_.status();
    // Reason 0 gives an empty text instead of a lookup, so clients can take an empty text as no
    // reason to show.
    return status.reason == 0 ? QString() : guard::resultText(status.reason);
}

void GuardService::connectWatch() {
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
}

// What the recorder tells goes on the bus: a blindness that starts or changes is told by the
// state itself.
void GuardService::connectRecorder() {
    using record::Episode;
    connect(&recorder_, &record::GuardRecorder::hungUp, this,
            [this](const guard::HangUpReport& report) { toldHangUp(bus::hangUpMap(report)); });
    connect(&recorder_, &record::GuardRecorder::hangUpFailure, this,
            [this](const guard::HangUpReport& report, Episode::Step step) {
                if (step == Episode::Step::Started || step == Episode::Step::Changed) {
                    toldHangUp(bus::hangUpMap(report, step));
                } else if (step == Episode::Step::Ended) {
                    Q_EMIT TroubleEnded(bus::troubleKey(bus::Trouble::HangUpFailure));
                }
            });
    connect(&recorder_, &record::GuardRecorder::blind, this,
            [this](std::uint32_t, Episode::Step step) {
                if (step == Episode::Step::Ended)
                    Q_EMIT TroubleEnded(bus::troubleKey(bus::Trouble::Blind));
            });
    connect(&recorder_, &record::GuardRecorder::entryChanged, this,
            [this](const guard::EntryChange& change) {
                Q_EMIT EntryChanged(guard::nameText(change.name),
                                    QString::fromStdString(change.dialBefore),
                                    QString::fromStdString(change.dialAfter));
            });
    connect(
        &recorder_, &record::GuardRecorder::powerOff, this,
        [this](const guard::PowerOffReport& report) { toldPowerOff(bus::powerOffSignal(report)); });
    connect(&recorder_, &record::GuardRecorder::told, this, &GuardService::told);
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

// The state is told when it changes.
void GuardService::checked(const guard::Status& status) {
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
    // Stored before the announcement, which reads LastHangUp back through its getter.
    lastHangUp_ = report;
    Q_EMIT HungUp(report);
    announce({QStringLiteral("LastHangUp")});
}

// Every fact told in named texts goes on the bus as it is, whatever its kind. The minute before
// the power-off is also told as PowerOff ("soon"), as it was before Told, for older clients.
void GuardService::told(const guard::Fact& fact) {
    Q_EMIT Told(fact.kind, fact.fields);
    if (fact.kind == QLatin1String(guard::fact::kPowerOffSoon))
        toldPowerOff(bus::powerOffSoonSignal(fact.field(QStringLiteral("time"))));
}

void GuardService::toldPowerOff(const bus::PowerOffSignal& signal) {
    Q_EMIT PowerOff(signal.kind, signal.time, signal.detail);
}

QVariantMap GuardService::HangUpAll() {
    setDelayedReply(true);
    gate_.run(message(), QLatin1String(bus::kHangUpAction),
              QStringLiteral("interruzione di tutte le connessioni"),
              [this](const QDBusMessage& call) {
                  const guard::HangUpReport report = watch_.hangUpOnRequest();
                  return CallGate::Done{call.createReply(bus::hangUpMap(report)),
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
        sendErrorReply(QLatin1String(bus::error::kInvalidTime),
                       QStringLiteral("Invalid time: \"%1\". Use HH:MM.")
                           .arg(disconnect ? shutdownTime : disconnectTime));
        return;
    }
    setDelayedReply(true);
    const SchedulesFile::Schedules wanted{{disconnectEnabled, *disconnect},
                                          {shutdownEnabled, *shutdown}};
    gate_.run(
        message(), QLatin1String(bus::kManageAction),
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
        sendErrorReply(QLatin1String(bus::error::kAdministratorsList),
                       QStringLiteral("The administrator's list %1 is in force: a name is added "
                                      "to it only there.")
                           .arg(watch_.list().path));
        return;
    }
    const std::string line = name.toStdString();
    if (!guard::canBeAListLine(line)) {
        sendErrorReply(QLatin1String(bus::error::kInvalidName),
                       QStringLiteral("The name cannot be a line of the list."));
        return;
    }
    setDelayedReply(true);
    gate_.run(message(), QLatin1String(bus::kManageAction),
              QStringLiteral("autorizzazione di «%1»").arg(guard::nameText(line)),
              [this, line](const QDBusMessage& call) { return authorized(call, line); });
}

// Once polkit said yes; the settings may have been read again meanwhile.
CallGate::Done GuardService::authorized(const QDBusMessage& call, const std::string& name) {
    if (watch_.list().kind == guard::AuthorizedList::Kind::Administrator) {
        return {call.createErrorReply(QLatin1String(bus::error::kAdministratorsList),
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
    gate_.run(message(), QLatin1String(bus::kManageAction),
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
    gate_.run(message(), QLatin1String(bus::kManageAction),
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
        QLatin1String(bus::kPath), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    signal << QLatin1String(bus::kInterface) << changed << QStringList();
    bus_.send(signal);
}

}  // namespace service
