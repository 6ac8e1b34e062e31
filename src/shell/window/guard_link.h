// SPDX-License-Identifier: MIT
#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include "guard/hang_up_report.h"
#include "guard/status.h"
#include "guard/watch.h"

namespace shell {

// Where the window's guard lives: a watch of its own, or the machine's guard service, whose
// view the window then is. The window shows what it reports and hands it the schedules as the
// user sets them.
class GuardLink : public QObject {
    Q_OBJECT
  public:
    using Schedule = guard::Watch::Schedule;

    // At the window's start, before its timer runs.
    virtual void start() = 0;
    // The window's timer ticked.
    virtual void tick() = 0;
    // The user set the schedules in the window.
    virtual void setSchedules(const Schedule& disconnect, const Schedule& shutdown) = 0;
    // Whether it is the machine's guard service, which the window only shows.
    virtual bool isService() const = 0;

  Q_SIGNALS:
    void statusChanged(const guard::Status& status);
    void phonebookEmpty();
    // The authorized names, in place of those shown, and what each dials where it is known.
    void entriesListed(const QStringList& names, const QMap<QString, QString>& dials);
    // Something for the user to read, in a box the guard does not wait for.
    void notice(const QString& message);
    void hungUp(const guard::HangUpReport& report);
    // The schedules as they stand, set elsewhere or put back after a refusal.
    void schedulesChanged(const guard::Watch::Schedule& disconnect,
                          const guard::Watch::Schedule& shutdown);
    // Who guards, where known beyond what the window was given, and where its list is kept.
    void described(const QString& backend, const QString& listFile);
    // The guard the window shows went away (true), or came back (false).
    void guardLost(bool lost);
};

}  // namespace shell
