// SPDX-License-Identifier: MIT
#include "service/guard_service.h"

#include <QDBusMessage>
#include <QDBusMetaType>

#include "dialsentry1_adaptor.h"
#include "guard/status.h"
#include "schedule/time_text.h"
#include "service/bus_errors.h"

namespace service {
namespace {

QStringList shown(const std::vector<std::string>& names) {
    QStringList list;
    for (const std::string& name : names) list << QString::fromStdString(name);
    return list;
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
                           SchedulesFile& schedules, PolkitAuthority& polkit, QDBusConnection bus,
                           std::function<QDateTime()> now)
    : watch_(watch),
      backend_(std::move(backend)),
      log_(log),
      schedules_(schedules),
      polkit_(polkit),
      bus_(std::move(bus)),
      episodes_(std::move(now)),
      gate_(bus_, polkit_, log_) {
    qDBusRegisterMetaType<QList<uint>>();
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
    if (!bus_.registerService(QLatin1String(kName))) {
        *error = QStringLiteral("impossibile prendere il nome %1: %2")
                     .arg(QLatin1String(kName), bus_.lastError().message());
        return false;
    }
    return true;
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

QVariantMap GuardService::busReport(const guard::HangUpReport& report, const QString& episode) {
    QStringList notHungUp;
    QStringList reasons;
    QList<uint> reasonCodes;
    for (const guard::HangUpFailure& failure : report.failed) {
        notHungUp << QString::fromStdString(failure.name);
        reasons << guard::resultText(failure.result);
        reasonCodes << failure.result;
    }
    return {
        {QStringLiteral("at"), QVariant::fromValue(report.at.toMSecsSinceEpoch())},
        {QStringLiteral("cause"), guard::hangUpCauseKey(report.cause)},
        {QStringLiteral("late"), report.late},
        {QStringLiteral("interrupted"), report.interrupted()},
        {QStringLiteral("unauthorized"), shown(report.unauthorized)},
        {QStringLiteral("found"), shown(report.found)},
        {QStringLiteral("hungUp"), shown(report.hungUp)},
        {QStringLiteral("notHungUp"), notHungUp},
        {QStringLiteral("reasons"), reasons},
        {QStringLiteral("reasonCodes"), QVariant::fromValue(reasonCodes)},
        {QStringLiteral("episode"), episode},
    };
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
                announce({QStringLiteral("AuthorizedNames"), QStringLiteral("ListProblem")});
            });
    connect(&watch_, &guard::Watch::entriesListed, this,
            [this] { announce({QStringLiteral("AuthorizedNames")}); });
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
                                            .arg(namesText(shown(report.found)))};
              });
    return {};
}

void GuardService::SetSchedules(bool disconnectEnabled, const QString& disconnectTime,
                                bool shutdownEnabled, const QString& shutdownTime) {
    const std::optional<QString> disconnect = schedule::readTimeText(disconnectTime);
    const std::optional<QString> shutdown = schedule::readTimeText(shutdownTime);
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
