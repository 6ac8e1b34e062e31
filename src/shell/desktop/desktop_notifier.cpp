// SPDX-License-Identifier: MIT
#include "desktop/desktop_notifier.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#include <functional>

namespace desktop {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kAppName = QStringLiteral("Dialsentry");
const QString kAppIcon = QStringLiteral("dialsentry");  // also the desktop entry's name
constexpr int kServerDefaultTimeout = -1;

// Calls `method` without waiting; `answered` gets the reply, or nothing for an error, once it
// comes.
template <typename Reply>
void callLater(QDBusConnection& bus, QObject* receiver, const QDBusMessage& call,
               std::function<void(std::optional<Reply>)> answered) {
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(call), receiver);
    QObject::connect(
        pending, &QDBusPendingCallWatcher::finished, receiver,
        [pending, answered = std::move(answered)] {
            const QDBusPendingReply<Reply> reply = *pending;
            answered(reply.isValid() ? std::optional<Reply>(reply.value()) : std::nullopt);
            pending->deleteLater();
        });
}

QDBusMessage busCall(const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), method);
    call.setArguments(arguments);
    return call;
}

}  // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QObject* parent)
    : QObject(parent),
      bus_(std::move(bus)),
      watcher_(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange) {
    connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                ++ownerChanges_;
                owned_ = !newOwner.isEmpty();
                // A new server knows none of the old one's numbers.
                for (auto& [topic, shown] : shown_) shown.id = 0;
                actionsShown_ = false;
                if (owned_) askForActions();
            });
    if (!bus_.isConnected()) return;
    askWhetherServiceIsThere();
    listenToActions();
}

// Signals from the name's owner only: anyone else on the bus may send the same.
void DesktopNotifier::listenToActions() {
    bus_.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this,
                 SLOT(onActionInvoked(uint, QString)));
    bus_.connect(kService, kPath, kService, QStringLiteral("NotificationClosed"), this,
                 SLOT(onNotificationClosed(uint, uint)));
}

// Asked of a running server only, so that asking never starts one.
void DesktopNotifier::askForActions() {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService,
                                                       QStringLiteral("GetCapabilities"));
    call.setAutoStartService(false);
    callLater<QStringList>(bus_, this, call, [this](const std::optional<QStringList>& features) {
        actionsShown_ = features && features->contains(QStringLiteral("actions"));
    });
}

void DesktopNotifier::onActionInvoked(uint id, const QString& key) {
    for (const auto& [topic, shown] : shown_) {
        if (id == 0 || shown.id != id || !shown.offered.contains(key)) continue;
        if (shown.topic) Q_EMIT actionInvoked(*shown.topic, key);
        return;
    }
}

void DesktopNotifier::onNotificationClosed(uint id, uint /*reason*/) {
    for (auto& [topic, shown] : shown_) {
        if (id == 0 || shown.id != id) continue;
        shown.id = 0;
        shown.offered.clear();
    }
}

void DesktopNotifier::askWhetherServiceIsThere() {
    // An owner change told after the question is newer than its answer, whichever comes first.
    const std::uint64_t asked = ownerChanges_;
    callLater<bool>(bus_, this, busCall(QStringLiteral("NameHasOwner"), {kService}),
                    [this, asked](std::optional<bool> owned) {
                        if (ownerChanges_ != asked) return;
                        owned_ = owned.value_or(false);
                        if (owned_) askForActions();
                    });
    callLater<QStringList>(bus_, this, busCall(QStringLiteral("ListActivatableNames"), {}),
                           [this](const std::optional<QStringList>& names) {
                               activatable_ = names && names->contains(kService);
                           });
}

QString DesktopNotifier::topicName(Topic topic) {
    switch (topic) {
        case Topic::HangUp:
            return QStringLiteral("hang-up");
        case Topic::HangUpFailure:
            return QStringLiteral("hang-up-failure");
        case Topic::Blind:
            return QStringLiteral("blind");
        case Topic::PowerOff:
            return QStringLiteral("power-off");
        case Topic::Service:
            return QStringLiteral("service");
        case Topic::EntryChanged:
            return QStringLiteral("entry-changed");
        case Topic::Authorization:
            break;
    }
    return QStringLiteral("authorization");
}

void DesktopNotifier::show(Topic topic, const Notice& notice) {
    if (serviceThere()) shown_[topicName(topic)].topic = topic;
    show(topicName(topic), notice);
}

void DesktopNotifier::withdraw(Topic topic) {
    withdraw(topicName(topic));
}

void DesktopNotifier::show(const QString& topic, const Notice& notice) {
    if (!serviceThere()) return;
    Shown& shown = shown_[topic];
    shown.withdrawn = false;
    if (shown.numbering) {
        shown.next = notice;  // sent in place of this one as soon as its number is known
        return;
    }
    send(topic, notice);
}

void DesktopNotifier::withdraw(const QString& topic) {
    Shown& shown = shown_[topic];
    shown.next.reset();
    if (shown.numbering) {
        shown.withdrawn = true;
        return;
    }
    if (shown.id == 0 || !serviceThere()) return;
    QDBusMessage close = QDBusMessage::createMethodCall(kService, kPath, kService,
                                                        QStringLiteral("CloseNotification"));
    close << std::exchange(shown.id, 0U);
    bus_.send(close);
}

void DesktopNotifier::send(const QString& topic, const Notice& notice) {
    QVariantMap hints{
        {QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(notice.urgency))},
        {QStringLiteral("desktop-entry"), kAppIcon},
    };
    if (!notice.category.isEmpty()) hints.insert(QStringLiteral("category"), notice.category);
    const QStringList actions = actionsShown_ ? notice.actions : QStringList();
    shown_[topic].offered.clear();
    for (qsizetype key = 0; key + 1 < actions.size(); key += 2)
        shown_[topic].offered << actions[key];
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    call.setArguments({kAppName, shown_[topic].id, kAppIcon, notice.summary,
                       notice.body.toHtmlEscaped(), actions, hints, kServerDefaultTimeout});
    shown_[topic].numbering = true;
    callLater<uint>(bus_, this, call,
                    [this, topic](std::optional<uint> id) { numbered(topic, id); });
}

void DesktopNotifier::numbered(const QString& topic, std::optional<uint> id) {
    Shown& shown = shown_[topic];
    shown.numbering = false;
    if (id) shown.id = *id;
    if (std::exchange(shown.withdrawn, false)) {
        withdraw(topic);
    } else if (shown.next) {
        const Notice next = *std::exchange(shown.next, std::nullopt);
        send(topic, next);
    }
}

}  // namespace desktop
