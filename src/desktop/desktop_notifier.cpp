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

// Sends desktop notifications over D-Bus without blocking, keeping one Shown record per topic.
// show() and withdraw() act at once when the topic's number is settled; while a Notify is
// unanswered they only note what is wanted, and numbered() carries it out when the reply comes.
// Two flags, filled by questions to the bus and by the service watcher, decide whether anything is
// sent. The replies arrive through the event loop, so one must be running for a topic to move on.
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
    // As a child of `receiver`, the watcher is destroyed with it, so `answered` cannot run on an
    // object that is gone.
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(call), receiver);
    QObject::connect(
        pending, &QDBusPendingCallWatcher::finished, receiver,
        [pending, answered = std::move(answered)] {
            const QDBusPendingReply<Reply> reply = *pending;
            answered(reply.isValid() ? std::optional<Reply>(reply.value()) : std::nullopt);
            // The watcher is still emitting its signal here, so it must not be deleted directly.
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
                owned_ = !newOwner.isEmpty();
                // A new server knows none of the old one's numbers.
                for (auto& [topic, shown] : shown_) shown.id = 0;
            });
    if (bus_.isConnected()) askWhetherServiceIsThere();
}

void DesktopNotifier::askWhetherServiceIsThere() {
    // Either answer is enough for serviceThere(). Both flags start false, so a notice shown before
    // one of them turns true is dropped, not queued.
    callLater<bool>(bus_, this, busCall(QStringLiteral("NameHasOwner"), {kService}),
                    [this](std::optional<bool> owned) { owned_ = owned.value_or(false); });
    callLater<QStringList>(bus_, this, busCall(QStringLiteral("ListActivatableNames"), {}),
                           [this](const std::optional<QStringList>& names) {
                               activatable_ = names && names->contains(kService);
                           });
}

void DesktopNotifier::show(Topic topic, const Notice& notice) {
    if (!serviceThere()) return;
    Shown& shown = shown_[topic];
    shown.withdrawn = false;
    if (shown.numbering) {
        // Only the newest waits: if A is on its way and B and then C are shown, B is overwritten
        // and C replaces A.
        shown.next = notice;  // sent in place of this one as soon as its number is known
        return;
    }
    send(topic, notice);
}

void DesktopNotifier::withdraw(Topic topic) {
    Shown& shown = shown_[topic];
    shown.next.reset();
    if (shown.numbering) {
        // The notification cannot be closed without its number, so numbered() calls withdraw()
        // again once the reply is in.
        shown.withdrawn = true;
        return;
    }
    if (shown.id == 0 || !serviceThere()) return;
    QDBusMessage close = QDBusMessage::createMethodCall(kService, kPath, kService,
                                                        QStringLiteral("CloseNotification"));
    // The number is cleared as it is sent, so a second withdraw() sends nothing and a later show()
    // starts a new notification.
    close << std::exchange(shown.id, 0U);
    bus_.send(close);
}

void DesktopNotifier::send(Topic topic, const Notice& notice) {
    QVariantMap hints{
        {QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(notice.urgency))},
        {QStringLiteral("desktop-entry"), kAppIcon},
    };
    if (!notice.category.isEmpty()) hints.insert(QStringLiteral("category"), notice.category);
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    call.setArguments({kAppName, shown_[topic].id, kAppIcon, notice.summary,
                       notice.body.toHtmlEscaped(), QStringList(), hints, kServerDefaultTimeout});
    shown_[topic].numbering = true;
    callLater<uint>(bus_, this, call,
                    [this, topic](std::optional<uint> id) { numbered(topic, id); });
}

void DesktopNotifier::numbered(Topic topic, std::optional<uint> id) {
    Shown& shown = shown_[topic];
    shown.numbering = false;
    // On an error the earlier number is kept, so the next notice still tries to replace that
    // notification.
    if (id) shown.id = *id;
    // A withdrawal and a waiting notice never stand together: show() clears the one and withdraw()
    // the other, so the later call decides.
    if (std::exchange(shown.withdrawn, false)) {
        withdraw(topic);
    } else if (shown.next) {
        const Notice next = *std::exchange(shown.next, std::nullopt);
        send(topic, next);
    }
}

}  // namespace desktop
