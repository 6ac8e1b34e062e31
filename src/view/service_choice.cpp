// SPDX-License-Identifier: MIT
#include "service_choice.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QTimer>

#include "bus/service_contract.h"

namespace view {
namespace {

const QString kName = QLatin1String(bus::kName);
const QString kSystemd = QStringLiteral("org.freedesktop.systemd1");
constexpr int kAnswerWithinMs = 1000;

}  // namespace

bool ServiceChoice::serviceRuns() {
    if (!bus_.isConnected()) return false;
    if (owned()) return true;
    return beingStarted() && waitForOwner();
}

bool ServiceChoice::owned() {
    // Put to the bus itself, so asking does not start the service.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << kName;
    const QDBusMessage reply = bus_.call(ask, QDBus::Block, kAnswerWithinMs);
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

// systemd's word on the unit: starting (also between a failure and its restart), stopping to
// start again, or reloading.
bool ServiceChoice::beingStarted() {
    QDBusMessage getUnit = QDBusMessage::createMethodCall(
        kSystemd, QStringLiteral("/org/freedesktop/systemd1"),
        QStringLiteral("org.freedesktop.systemd1.Manager"), QStringLiteral("GetUnit"));
    getUnit << QStringLiteral("dialsentry.service");
    const QDBusMessage unit = bus_.call(getUnit, QDBus::Block, kAnswerWithinMs);
    // An error here also covers a unit that systemd has not loaded.
    if (unit.type() != QDBusMessage::ReplyMessage) return false;
    QDBusMessage getState = QDBusMessage::createMethodCall(
        kSystemd, unit.arguments().value(0).value<QDBusObjectPath>().path(),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    getState << QStringLiteral("org.freedesktop.systemd1.Unit") << QStringLiteral("ActiveState");
    const QDBusMessage state = bus_.call(getState, QDBus::Block, kAnswerWithinMs);
    // A failed Get yields an empty text, which matches none of the states below.
    const QString active = state.arguments().value(0).value<QDBusVariant>().variant().toString();
    return active == QLatin1String("activating") || active == QLatin1String("deactivating") ||
           active == QLatin1String("reloading");
}

bool ServiceChoice::waitForOwner() {
    // The watch is set up before owned() is asked again; the other way round, a name registered in
    // between would go unnoticed until the time ran out.
    QDBusServiceWatcher watcher(kName, bus_, QDBusServiceWatcher::WatchForRegistration);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &loop, &QEventLoop::quit);
    QTimer::singleShot(waitForRestart_, &loop, &QEventLoop::quit);
    if (owned()) return true;  // it may have come between the question and the watch
    loop.exec();
    // The loop ends the same way on a registration and on the timeout, so the bus is asked which
    // it was.
    return owned();
}

}  // namespace view
