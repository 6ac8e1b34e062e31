// SPDX-License-Identifier: MIT
#include "service/guard_service.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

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
      episodes_(std::move(now)) {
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
    Q_EMIT EntryChanged(guard::nameText(change.name),
                        QString::fromStdString(change.dialBefore),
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
    const QDBusMessage call = message();
    polkit_.check(call.service(), QLatin1String(kHangUpAction),
                  [this, call](bool authorized, const QString& why) {
                      if (!authorized) {
                          bus_.send(call.createErrorReply(QDBusError::AccessDenied, why));
                          return;
                      }
                      bus_.send(call.createReply(busReport(watch_.hangUpOnRequest())));
                  });
    return {};
}

void GuardService::SetSchedules(bool disconnectEnabled, const QString& disconnectTime,
                                bool shutdownEnabled, const QString& shutdownTime) {
    const std::optional<QString> disconnect = schedule::readExactTimeText(disconnectTime);
    const std::optional<QString> shutdown = schedule::readExactTimeText(shutdownTime);
    if (!disconnect || !shutdown) {
        sendErrorReply(QDBusError::InvalidArgs,
                       QStringLiteral("Orario non valido: «%1». Utilizzare il formato HH:MM.")
                           .arg(disconnect ? shutdownTime : disconnectTime));
        return;
    }
    setDelayedReply(true);
    const QDBusMessage call = message();
    const SchedulesFile::Schedules wanted{{disconnectEnabled, *disconnect},
                                          {shutdownEnabled, *shutdown}};
    polkit_.check(
        call.service(), QLatin1String(kManageAction),
        [this, call, wanted](bool authorized, const QString& why) {
            if (!authorized) {
                bus_.send(call.createErrorReply(QDBusError::AccessDenied, why));
                return;
            }
            watch_.setDisconnectSchedule(wanted.disconnect);
            watch_.setShutdownSchedule(wanted.shutdown);
            announce({QStringLiteral("DisconnectEnabled"), QStringLiteral("DisconnectTime"),
                      QStringLiteral("ShutdownEnabled"), QStringLiteral("ShutdownTime")});
            const QString failure = schedules_.save(wanted);
            if (!failure.isEmpty()) {
                log_.settingsNotKept(QStringLiteral("Orari in vigore ma non salvati in %1: %2")
                                         .arg(schedules_.path(), failure));
            }
            bus_.send(call.createReply());
        });
}

void GuardService::Authorize(const QString& name) {
    if (watch_.list().kind == guard::AuthorizedList::Kind::Administrator) {
        sendErrorReply(
            QLatin1String(kAdministratorListError),
            QStringLiteral("Le connessioni autorizzate sono l'elenco dell'amministratore "
                           "in %1: si cambiano solo in quel file.")
                .arg(watch_.list().path));
        return;
    }
    const std::string line = name.toStdString();
    if (!guard::canBeAListLine(line)) {
        sendErrorReply(QDBusError::InvalidArgs,
                       QStringLiteral("Il nome non può essere una riga dell'elenco."));
        return;
    }
    setDelayedReply(true);
    const QDBusMessage call = message();
    polkit_.check(call.service(), QLatin1String(kManageAction),
                  [this, call, line](bool authorized, const QString& why) {
                      if (!authorized) {
                          bus_.send(call.createErrorReply(QDBusError::AccessDenied, why));
                          return;
                      }
                      authorizeFor(call, line);
                  });
}

// Once polkit said yes; the settings may have been read again meanwhile.
void GuardService::authorizeFor(const QDBusMessage& call, const std::string& name) {
    if (watch_.list().kind == guard::AuthorizedList::Kind::Administrator) {
        bus_.send(call.createErrorReply(
            QLatin1String(kAdministratorListError),
            QStringLiteral("Le connessioni autorizzate sono l'elenco dell'amministratore.")));
        return;
    }
    if (const QString failure = watch_.authorize(name); !failure.isEmpty()) {
        bus_.send(call.createErrorReply(QDBusError::Failed, failure));
        return;
    }
    // The user the bus knows the caller as, never what the caller says.
    const QDBusReply<uint> uid = bus_.interface()->serviceUid(call.service());
    log_.authorized(guard::nameText(name), watch_.authorizedFilePath(),
                    uid.isValid() ? std::optional<uint>(uid.value()) : std::nullopt);
    entriesTaken({QStringLiteral("AuthorizedNames")});
    bus_.send(call.createReply());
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
