// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QMap>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <string>

#include "bus/guard_client.h"
#include "desktop/guard_notices.h"
#include "dialsentry1_proxy.h"
#include "record/guard_recorder.h"
#include "window/guard_link.h"

namespace view {

// The machine's guard service (dialsentryd on the system bus) as the window's guard: the window
// then takes no snapshot, writes no file and hangs up nothing itself. It shows the service's
// names, state and schedules as they change, and tells the desktop what the service tells, once
// per episode as the program's own guard does. A schedule set in the window is asked of the
// service, which asks polkit; a refusal puts the fields back and says why. When the service goes
// away the window says so at once, and follows it again when it comes back; it never starts a
// guard of its own meanwhile.
class ServiceGuard final : public shell::GuardLink {
    Q_OBJECT
  public:
    ServiceGuard(QDBusConnection bus, desktop::GuardNotices& notices, QObject* parent = nullptr);

    void start() override;
    void tick() override {}  // the service checks on its own
    void setSchedules(const Schedule& disconnect, const Schedule& shutdown) override;
    bool isService() const override { return true; }

    // The service's methods, for the window to ask what it offers beyond the schedules (Authorize);
    // each answer is heard through bus::GuardClient::whenAnswered.
    bus::GuardClient& client() { return client_; }

  private Q_SLOTS:
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);

  private:
    void readAll();
    void apply(const QVariantMap& properties);
    void stateChanged(const QString& state, const QString& name, uint reason);
    void hungUp(const QVariantMap& report);
    void troubleEnded(const QString& kind);
    void powerOff(const QString& kind, const QString& time, const QString& detail);
    void entryChanged(const QString& name, const QString& dialBefore, const QString& dialAfter);
    // When the service took the identities it refuses changes against.
    guard::EntryChange::Since since() const;
    void ownerChanged(const QString& newOwner);
    void sendSchedules();

    QDBusConnection bus_;
    desktop::GuardNotices& notices_;
    // What the service tells, passed on as it comes: the service found its episodes and keeps
    // the record.
    record::GuardRecorder recorder_;
    Dialsentry1Proxy proxy_;
    bus::GuardClient client_;
    QDBusServiceWatcher watcher_;
    QString backend_;
    QString listFile_;
    QString listSource_;
    QStringList names_;
    QMap<QString, QString> dials_;
    Schedule disconnect_;
    Schedule shutdown_;
    // What the window asked for and the service has not yet answered, and what it asked for
    // since, to be sent when the answer comes.
    bool asking_ = false;
    std::optional<std::pair<Schedule, Schedule>> wanted_;
};

}  // namespace view
