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

QString quotedList(const QStringList& names) {
    QStringList quoted;
    for (const QString& name : names) quoted << QStringLiteral("«%1»").arg(name);
    return quoted.join(QStringLiteral(", "));
}

// Calls a method of the bus itself; `answered` gets the reply once it comes.
template <typename Reply>
void askBus(QDBusConnection& bus, QObject* receiver, const QString& method,
            const QVariantList& arguments, std::function<void(const Reply&)> answered) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), method);
    call.setArguments(arguments);
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(call), receiver);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, receiver,
                     [pending, answered = std::move(answered)] {
                         const QDBusPendingReply<Reply> reply = *pending;
                         if (reply.isValid()) answered(reply.value());
                         pending->deleteLater();
                     });
}

}  // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QObject* parent)
    : QObject(parent),
      bus_(std::move(bus)),
      watcher_(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange) {
    connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                owned_ = !newOwner.isEmpty();
            });
    if (bus_.isConnected()) askWhetherServiceIsThere();
}

void DesktopNotifier::askWhetherServiceIsThere() {
    askBus<bool>(bus_, this, QStringLiteral("NameHasOwner"), {kService},
                 [this](bool owned) { owned_ = owned; });
    askBus<QStringList>(
        bus_, this, QStringLiteral("ListActivatableNames"), {},
        [this](const QStringList& names) { activatable_ = names.contains(kService); });
}

void DesktopNotifier::connectionHungUp(const QStringList& names) {
    if (names.isEmpty()) return;
    notify(QStringLiteral("CONNESSIONE INTERROTTA!"),
           (names.size() == 1 ? QStringLiteral("Connessione interrotta: ")
                              : QStringLiteral("Connessioni interrotte: ")) +
               quotedList(names),
           Urgency::Normal, QStringLiteral("network.disconnected"));
}

void DesktopNotifier::hangUpFailed(const QStringList& names, const QString& reason) {
    QString body = QStringLiteral("Impossibile interrompere ") + quotedList(names);
    body += reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + reason;
    notify(QStringLiteral("CONNESSIONE NON INTERROTTA!"), body, Urgency::Critical,
           QStringLiteral("network.error"));
}

void DesktopNotifier::powerOffSoon(const QTime& time) {
    notify(
        QStringLiteral("Spegnimento computer alle %1").arg(time.toString(QStringLiteral("HH:mm"))),
        QStringLiteral("Il computer si spegnerà tra un minuto: salvare il lavoro aperto."),
        Urgency::Critical, QString());
}

void DesktopNotifier::notify(const QString& summary, const QString& body, Urgency urgency,
                             const QString& category) {
    if (!serviceThere()) return;
    QVariantMap hints{
        {QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(urgency))},
        {QStringLiteral("desktop-entry"), kAppIcon},
    };
    if (!category.isEmpty()) hints.insert(QStringLiteral("category"), category);
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    call.setArguments({kAppName, 0U, kAppIcon, summary, body.toHtmlEscaped(), QStringList(), hints,
                       kServerDefaultTimeout});
    // Sent, not called: the answer is the notification's number, which nothing here needs.
    bus_.send(call);
}

}  // namespace desktop
