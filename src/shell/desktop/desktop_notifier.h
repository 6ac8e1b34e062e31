// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>

namespace desktop {

// Desktop notifications through org.freedesktop.Notifications: app name "Dialsentry", the
// program's icon "dialsentry", the default time on screen.
//
// Each topic has at most one notification on screen: a new one replaces the topic's last in
// place (its replaces_id), and it can be withdrawn (CloseNotification), so that what lasts is
// shown once and never piles up. Nothing ever waits for the bus: whether a notification service
// is there (running, or able to be started by the bus) is learnt in the background and kept up
// to date as services come and go, and while none is, nothing is sent. Servers may read the body
// as markup, so the body's text is escaped.
//
// A notice may offer actions, shown as buttons where the server has them (its capability
// "actions"); elsewhere the same text comes without them. Only the server that owns the name, and
// only for the notification a topic has on screen and an action it offered, is heard.
class DesktopNotifier final : public QObject {
    Q_OBJECT
  public:
    enum class Topic {
        HangUp,
        HangUpFailure,
        Blind,
        PowerOff,
        Service,
        EntryChanged,
        Authorization
    };
    enum class Urgency : uchar { Low = 0, Normal = 1, Critical = 2 };

    struct Notice {
        QString summary;
        QString body;
        Urgency urgency = Urgency::Normal;
        QString category;          // empty: no category hint
        QStringList actions = {};  // key, label, key, label...: buttons, where the server has them
    };

    explicit DesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(),
                             QObject* parent = nullptr);

    // True while notifications are sent: a service owns the name or the bus can start one.
    bool serviceThere() const { return owned_ || activatable_; }
    // True once the running server has said that it shows actions.
    bool showsActions() const { return actionsShown_; }

    // Shows `notice` for `topic`, in place of the topic's notification on screen, if any.
    void show(Topic topic, const Notice& notice);
    // Takes the topic's notification off the screen.
    void withdraw(Topic topic);
    // The same for a topic named by a told fact's kind (record/fact_kind.cpp): one of the names
    // below shares that topic's place, any other name has a place of its own.
    void show(const QString& topic, const Notice& notice);
    // "hang-up", "hang-up-failure", "blind", "power-off", "service", "entry-changed",
    // "authorization".
    static QString topicName(Topic topic);

  Q_SIGNALS:
    // The user chose the action `key` of the notification `topic` has on screen.
    void actionInvoked(desktop::DesktopNotifier::Topic topic, const QString& key);

  private Q_SLOTS:
    void onActionInvoked(uint id, const QString& key);
    void onNotificationClosed(uint id, uint reason);

  private:
    // The topic's notification as the server numbered it, and what waits for that number.
    struct Shown {
        uint id = 0;
        bool numbering = false;  // a Notify is on its way and its number not yet known
        std::optional<Notice> next;
        bool withdrawn = false;
        QStringList offered;         // the keys of the actions sent with the last notice
        std::optional<Topic> topic;  // none for a topic only a told fact names
    };

    void askWhetherServiceIsThere();
    void listenToActions();
    void askForActions();
    void send(const QString& topic, const Notice& notice);
    void numbered(const QString& topic, std::optional<uint> id);
    void withdraw(const QString& topic);

    QDBusConnection bus_;
    QDBusServiceWatcher watcher_;
    std::map<QString, Shown> shown_;
    bool owned_ = false;
    std::uint64_t ownerChanges_ = 0;  // told by the bus since the start
    bool activatable_ = false;
    bool actionsShown_ = false;  // the server shows actions
};

}  // namespace desktop
