// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "guard/hang_up_report.h"
#include "platform/forms_runtime.h"
#include "platform/held_connections.h"
#include "platform/power.h"
#include "platform/ras.h"
#include "platform/ras_records.h"
#include "platform/record_buffer.h"

namespace guard {

// The connection guard, with no window of its own. At start EnumTelf takes the snapshot of the
// phonebook into Dialsentry.dat; then every check (the one-second tick, or at once when the
// service reports a new connection) shows the active connection, hangs up every connection when
// any active connection's name is not a line of the file, and carries out the scheduled hang-up
// and power-off. What it has to show or tell it reports through its signals.
//
// One check sees one list of the active connections, taken from the service when it starts;
// every query of the check is answered from it, while hang-ups act on the live service. A check
// lets pending events run while it reads the file; a tick that comes due meanwhile is dropped,
// and a new connection reported meanwhile is checked as soon as the check ends.
class Watch final : public QObject {
    Q_OBJECT
  public:
    // One of the two scheduled actions as the user has set it.
    struct Schedule {
        bool checked = false;
        QString time = QStringLiteral("00:00");
    };

    Watch(platform::RemoteAccess& ras, platform::Power& power, platform::FormsRuntime runtime);

    // Takes the snapshot of the phonebook; called once, at start.
    void EnumTelf();
    // The name of the first active connection, or nothing when none is active.
    std::optional<std::string> EnumConn();
    // Hangs up every active connection.
    HangUpReport ExitConn();

    // The tick of the watch timer: one check, unless one is running.
    void tmrConn_Timer();
    // From now on a connection reported new by the service is checked at once.
    void checkNewConnections();

    void setDisconnectSchedule(const Schedule& schedule) { disconnect_ = schedule; }
    void setShutdownSchedule(const Schedule& schedule) { shutdown_ = schedule; }

    // Where the authorized-connections file is written at start and read by every check.
    QString authorizedFilePath() const { return authorizedFilePath_; }

  Q_SIGNALS:
    void statusChanged(const QString& caption);
    void entriesListed(const QStringList& names);
    void snapshotTaken(const QString& filePath, int entryCount);
    void snapshotNotSaved(const QString& message);
    void hungUp(const guard::HangUpReport& report);
    void powerOffRequested(const QString& time, bool accepted, std::uint32_t error);
    void powerOffSoon(const QString& time);

  private:
    void connectionMade();
    void check();
    void checkActiveConnections();
    void checkSchedules();
    void warnBeforePowerOff();
    std::uint32_t listConnections();
    std::vector<std::string> unauthorizedNames(const std::vector<std::string>& names);
    bool isScheduledMinute(const QString& fieldText) const;
    QString saveSnapshot(const std::vector<std::string>& names);

    platform::HeldConnections connections_;
    platform::Power& power_;
    platform::FormsRuntime runtime_;
    platform::RecordBuffer<platform::RasConnA> records_;
    Schedule disconnect_;
    Schedule shutdown_;
    QString authorizedFilePath_;
    QDateTime warnedPowerOff_;
    bool checking_ = false;
    bool checkAgain_ = false;
};

}  // namespace guard
