// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>

namespace desktop {

// Desktop notifications through org.freedesktop.Notifications: app name "Dialsentry", the
// program's icon "dialsentry", the default time on screen.
//
// Whether a notification service is there (running, or able to be started by the bus) is learnt
// without waiting and kept up to date as services come and go; while none is, nothing is sent.
// A notification is sent without waiting for its answer, so a slow service never holds the
// program. Servers may read the body as markup, so the body's text is escaped.
class DesktopNotifier final : public QObject {
    Q_OBJECT
  public:
    explicit DesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(),
                             QObject* parent = nullptr);

    // True while notifications are sent: a service owns the name or the bus can start one.
    bool serviceThere() const { return owned_ || activatable_; }

    // These connections have been hung up; nothing for an empty list.
    void connectionHungUp(const QStringList& names);
    // These connections could not be hung up.
    void hangUpFailed(const QStringList& names, const QString& reason);
    // The computer is powered off at `time`, one minute from now.
    void powerOffSoon(const QTime& time);

  private:
    enum class Urgency : uchar { Low = 0, Normal = 1, Critical = 2 };

    void askWhetherServiceIsThere();
    void notify(const QString& summary, const QString& body, Urgency urgency,
                const QString& category);

    QDBusConnection bus_;
    QDBusServiceWatcher watcher_;
    bool owned_ = false;
    bool activatable_ = false;
};

}  // namespace desktop
