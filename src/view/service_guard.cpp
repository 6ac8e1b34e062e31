// SPDX-License-Identifier: MIT
#include "service_guard.h"

#include <QDBusArgument>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDateTime>

#include "bus/guard_codec.h"
#include "bus/service_contract.h"
#include "schedule/time_text.h"
#include "text/service_error_text.h"

namespace view {
namespace {

const QString kName = QLatin1String(bus::kName);
const QString kPath = QLatin1String(bus::kPath);
const QString kInterface = QLatin1String(bus::kInterface);
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

}  // namespace

ServiceGuard::ServiceGuard(QDBusConnection bus, desktop::GuardNotices& notices, QObject* parent)
    : bus_(std::move(bus)),
      notices_(notices),
      recorder_(nullptr, [] { return QDateTime::currentDateTime(); }),
      proxy_(kName, kPath, bus_),
      client_(bus_, false),
      watcher_(kName, bus_, QDBusServiceWatcher::WatchForOwnerChange) {
    setParent(parent);
    notices_.follow(recorder_);
    connect(&proxy_, &Dialsentry1Proxy::StateChanged, this,
            [this](const QString& state, const QString& name, uint reason, const QString&) {
                stateChanged(state, name, reason);
            });
    connect(&proxy_, &Dialsentry1Proxy::HungUp, this, &ServiceGuard::hungUp);
    connect(&proxy_, &Dialsentry1Proxy::TroubleEnded, this, &ServiceGuard::troubleEnded);
    connect(&proxy_, &Dialsentry1Proxy::PowerOff, this, &ServiceGuard::powerOff);
    connect(&proxy_, &Dialsentry1Proxy::EntryChanged, this, &ServiceGuard::entryChanged);
    connect(&proxy_, &Dialsentry1Proxy::Told, this,
            [this](const QString& kind, const QVariantMap& fact) {
                recorder_.recordTold({kind, fact});
            });
    bus_.connect(kName, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                 SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                ownerChanged(newOwner);
            });
}

void ServiceGuard::start() {
    readAll();
}

void ServiceGuard::readAll() {
    QDBusMessage getAll =
        QDBusMessage::createMethodCall(kName, kPath, kProperties, QStringLiteral("GetAll"));
    getAll << kInterface;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(getAll), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
        pending->deleteLater();
        const QDBusPendingReply<QVariantMap> reply = *pending;
        if (!reply.isValid()) return;  // gone again: its owner change is heard
        const QVariantMap properties = reply.value();
        apply(properties);
        stateChanged(properties.value(QStringLiteral("State")).toString(),
                     properties.value(QStringLiteral("StateName")).toString(),
                     properties.value(QStringLiteral("StateReason")).toUInt());
    });
}

void ServiceGuard::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                     const QStringList&) {
    if (interface == kInterface) apply(changed);
}

// The names and what they dial, the list's place and the schedules, from whichever of them
// `properties` holds.
void ServiceGuard::apply(const QVariantMap& properties) {
    listSource_ = properties.value(QStringLiteral("ListSource"), listSource_).toString();
    const bool named = properties.contains(QStringLiteral("AuthorizedNames"));
    const bool dialed = properties.contains(QStringLiteral("AuthorizedDials"));
    if (named) names_ = properties.value(QStringLiteral("AuthorizedNames")).toStringList();
    if (dialed) {
        dials_ =
            qdbus_cast<QMap<QString, QString>>(properties.value(QStringLiteral("AuthorizedDials")));
    }
    if (named || dialed) Q_EMIT entriesListed(names_, dials_);
    const bool described = properties.contains(QStringLiteral("Backend")) ||
                           properties.contains(QStringLiteral("ListFile"));
    backend_ = properties.value(QStringLiteral("Backend"), backend_).toString();
    listFile_ = properties.value(QStringLiteral("ListFile"), listFile_).toString();
    if (described) Q_EMIT GuardLink::described(backend_, listFile_);

    const Schedule disconnect{
        properties.value(QStringLiteral("DisconnectEnabled"), disconnect_.checked).toBool(),
        properties.value(QStringLiteral("DisconnectTime"), disconnect_.time).toString()};
    const Schedule shutdown{
        properties.value(QStringLiteral("ShutdownEnabled"), shutdown_.checked).toBool(),
        properties.value(QStringLiteral("ShutdownTime"), shutdown_.time).toString()};
    if (disconnect == disconnect_ && shutdown == shutdown_) return;
    disconnect_ = disconnect;
    shutdown_ = shutdown;
    Q_EMIT schedulesChanged(disconnect_, shutdown_);
}

void ServiceGuard::stateChanged(const QString& state, const QString& name, uint reason) {
    const guard::Status status = bus::statusOf(state, name, reason);
    recorder_.heardStatus(status);
    Q_EMIT statusChanged(status);
}

guard::EntryChange::Since ServiceGuard::since() const {
    // The service's snapshot is kept over its restarts, and only the administrator takes it again.
    return bus::listSourceOf(listSource_) == guard::AuthorizedList::Kind::Administrator
               ? guard::EntryChange::Since::ListRead
               : guard::EntryChange::Since::KeptSnapshot;
}

void ServiceGuard::hungUp(const QVariantMap& map) {
    const guard::HangUpReport report = bus::hangUpReportOf(map, since());
    Q_EMIT GuardLink::hungUp(report);
    recorder_.heardHangUp(report, bus::hangUpEpisodeOf(map));
}

void ServiceGuard::troubleEnded(const QString& kind) {
    const std::optional<bus::Trouble> trouble = bus::troubleOf(kind);
    if (trouble == bus::Trouble::HangUpFailure) {
        recorder_.heardHangUpFailureEnded();
    } else if (trouble == bus::Trouble::Blind) {
        recorder_.heardBlindEnded();
    }
}

void ServiceGuard::powerOff(const QString& kind, const QString& time, const QString& detail) {
    // The minute before comes as Told too, which is heard instead.
    if (const std::optional<guard::PowerOffReport> report =
            bus::powerOffReportOf({kind, time, detail})) {
        recorder_.recordPowerOff(*report);
    }
}

// Told once for each change, as the service tells it once.
void ServiceGuard::entryChanged(const QString& name, const QString& dialBefore,
                                const QString& dialAfter) {
    recorder_.recordEntryChange(
        {name.toStdString(), dialBefore.toStdString(), dialAfter.toStdString(), since()});
}

void ServiceGuard::ownerChanged(const QString& newOwner) {
    // An empty owner means the name has left the bus. With a new owner everything is read again,
    // as the copy may date from the previous one.
    const bool lost = newOwner.isEmpty();
    notices_.serviceLost(lost);
    Q_EMIT guardLost(lost);
    if (!lost) readAll();
}

// Asked of the service only when it differs from what the service has, and while a box is
// checked only once its time reads as one; a field being typed is not asked yet.
void ServiceGuard::setSchedules(const Schedule& disconnect, const Schedule& shutdown) {
    const auto settled = [](const Schedule& wanted,
                            const Schedule& kept) -> std::optional<Schedule> {
        const std::optional<QString> time = schedule::readTimeText(wanted.time);
        if (!time && wanted.checked) return std::nullopt;
        // An unchecked box with an unreadable time keeps the time the service has, so clearing a
        // half-typed field does not block the change.
        return Schedule{wanted.checked, time.value_or(kept.time)};
    };
    const std::optional<Schedule> newDisconnect = settled(disconnect, disconnect_);
    const std::optional<Schedule> newShutdown = settled(shutdown, shutdown_);
    // One call carries both schedules, so one that is not settled holds back the other too.
    if (!newDisconnect || !newShutdown) return;
    // While a call is under way, equal values still count. If the service has A, B is being sent
    // and the user returns to A, dropping A here would leave B in force.
    if (*newDisconnect == disconnect_ && *newShutdown == shutdown_ && !asking_) return;
    // Replaces a wish still waiting, so of several changes made during one call the last is sent.
    wanted_.emplace(*newDisconnect, *newShutdown);
    if (!asking_) sendSchedules();
}

void ServiceGuard::sendSchedules() {
    const auto [disconnect, shutdown] = *std::exchange(wanted_, std::nullopt);
    asking_ = true;
    bus::GuardClient::whenAnswered(
        client_.setSchedules(disconnect.checked, disconnect.time, shutdown.checked, shutdown.time),
        this, [this](const bus::GuardClient::Answer& answer) {
            asking_ = false;
            if (answer.error.isValid()) {
                wanted_.reset();
                Q_EMIT notice(tr("Orari non cambiati: %1").arg(answer.failure(serviceErrorText)));
                Q_EMIT schedulesChanged(disconnect_, shutdown_);
                return;
            }
            if (wanted_) sendSchedules();
        });
}

}  // namespace view
