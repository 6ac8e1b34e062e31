// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "bus/guard_codec.h"
#include "call_gate.h"
#include "guard/name_text.h"
#include "guard/watch.h"
#include "identities_file.h"
#include "polkit_authority.h"
#include "record/event_log.h"
#include "record/guard_recorder.h"
#include "schedules_file.h"
#include "service_administration.h"

namespace service {

// The guard as a service of the whole machine: what it does goes to the record, once per
// episode for what keeps failing, and it shows itself on the system bus as
// it.quorvel.Dialsentry1 (see it.quorvel.Dialsentry1.xml; the adaptor is generated from it).
// Each time the guard takes its list, what the authorized entries dial is kept in the state
// folder (IdentitiesFile) and shown on the bus.
// Anyone may read its properties and receive its signals. Its methods act only when polkit
// authorizes the calling bus name: HangUpAll for it.quorvel.dialsentry.hang-up, SetSchedules,
// Authorize, Reload and Snapshot for it.quorvel.dialsentry.manage. Every such call goes through
// one CallGate, which records it.
class GuardService final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_PROPERTY(QString Backend READ Backend)
    Q_PROPERTY(QString CheckMode READ CheckMode)
    Q_PROPERTY(QString ListSource READ ListSource)
    Q_PROPERTY(QString ListFile READ ListFile)
    Q_PROPERTY(QString ListProblem READ ListProblem)
    Q_PROPERTY(QStringList AuthorizedNames READ AuthorizedNames)
    Q_PROPERTY(QMap<QString, QString> AuthorizedDials READ AuthorizedDials)
    Q_PROPERTY(QStringList ActiveConnections READ ActiveConnections)
    Q_PROPERTY(QString State READ State)
    Q_PROPERTY(QString StateName READ StateName)
    Q_PROPERTY(uint StateReason READ StateReason)
    Q_PROPERTY(QString StateReasonText READ StateReasonText)
    Q_PROPERTY(QVariantMap LastHangUp READ LastHangUp)
    Q_PROPERTY(bool DisconnectEnabled READ DisconnectEnabled)
    Q_PROPERTY(QString DisconnectTime READ DisconnectTime)
    Q_PROPERTY(bool ShutdownEnabled READ ShutdownEnabled)
    Q_PROPERTY(QString ShutdownTime READ ShutdownTime)

  public:
    GuardService(guard::Watch& watch, QString backend, record::EventLog& log,
                 SchedulesFile& schedules, IdentitiesFile& identities, PolkitAuthority& polkit,
                 QDBusConnection bus, std::function<QDateTime()> now);

    // Exports the object and takes the name; false, with the reason, when either fails.
    bool publish(QString* error);

    // Puts the kept schedules into force, at start and when the settings are read again.
    void applyKeptSchedules();
    // With a snapshot kept from an earlier start, puts back what its entries dialed then, kept
    // beside it: a restart never trusts an entry rewritten while the service was down. Where
    // nothing was kept yet, keeps what they dial now.
    void applyKeptIdentities();
    // What Reload and Snapshot do; set before publish().
    void administerWith(ServiceAdministration* administration) { administration_ = administration; }

    QString Backend() const { return backend_; }
    QString CheckMode() const { return bus::checkModeKey(watch_.checkMode()); }
    QString ListSource() const;
    QString ListFile() const { return watch_.authorizedFilePath(); }
    QString ListProblem() const { return guard::listProblemKey(watch_.listProblem()); }
    QStringList AuthorizedNames() const { return watch_.authorizedNames(); }
    // What each authorized entry dials, where it could be read: name → "0212345678".
    QMap<QString, QString> AuthorizedDials() const { return watch_.knownEntries().dials(); }
    QStringList ActiveConnections() const { return watch_.activeNames(); }
    QString State() const;
    QString StateName() const { return guard::nameText(watch_.status().name); }
    uint StateReason() const { return watch_.status().reason; }
    QString StateReasonText() const;
    QVariantMap LastHangUp() const { return lastHangUp_; }
    bool DisconnectEnabled() const { return watch_.disconnectSchedule().checked; }
    QString DisconnectTime() const { return watch_.disconnectSchedule().time; }
    bool ShutdownEnabled() const { return watch_.shutdownSchedule().checked; }
    QString ShutdownTime() const { return watch_.shutdownSchedule().time; }

  public Q_SLOTS:
    QVariantMap HangUpAll();
    void SetSchedules(bool disconnectEnabled, const QString& disconnectTime, bool shutdownEnabled,
                      const QString& shutdownTime);
    void Authorize(const QString& name);
    void Reload();
    QStringList Snapshot(QStringList& removed);

  Q_SIGNALS:
    void StateChanged(const QString& state, const QString& name, uint reason,
                      const QString& reasonText);
    void HungUp(const QVariantMap& report);
    void TroubleEnded(const QString& kind);
    void PowerOff(const QString& kind, const QString& time, const QString& detail);
    void EntryChanged(const QString& name, const QString& dialBefore, const QString& dialAfter);
    void Told(const QString& kind, const QVariantMap& fact);

  private:
    QString takeName();
    void connectWatch();
    void connectRecorder();
    void checked(const guard::Status& status);
    void entriesTaken(const QStringList& properties);
    void toldHangUp(const QVariantMap& report);
    void told(const guard::Fact& fact);
    void toldPowerOff(const bus::PowerOffSignal& signal);
    void announce(const QStringList& properties);
    CallGate::Done authorized(const QDBusMessage& call, const std::string& name);
    CallGate::Done snapshotTaken(const QDBusMessage& call);

    guard::Watch& watch_;
    QString backend_;
    record::EventLog& log_;
    SchedulesFile& schedules_;
    IdentitiesFile& identities_;
    PolkitAuthority& polkit_;
    QDBusConnection bus_;
    record::GuardRecorder recorder_;
    QVariantMap lastHangUp_;
    guard::Status shownStatus_;
    QStringList shownActive_;
    CallGate gate_;
    ServiceAdministration* administration_ = nullptr;
};

}  // namespace service
