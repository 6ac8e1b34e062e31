// SPDX-License-Identifier: MIT
#include "service_guard.h"

#include <QDBusArgument>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDateTime>

#include "schedule/time_text.h"
#include "text/service_error_text.h"

namespace view {
namespace {

const QString kName = QStringLiteral("it.quorvel.Dialsentry1");
const QString kPath = QStringLiteral("/it/quorvel/Dialsentry1");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr int kAnswerWithinMs = 130000;

std::vector<std::string> names(const QVariant& value) {
    std::vector<std::string> list;
    for (const QString& name : value.toStringList()) list.push_back(name.toStdString());
    return list;
}

guard::Status::Kind kindOf(const QString& state) {
    if (state == QLatin1String("active")) return guard::Status::Kind::Active;
    if (state == QLatin1String("interrupted")) return guard::Status::Kind::Interrupted;
    if (state == QLatin1String("not-interrupted")) return guard::Status::Kind::NotInterrupted;
    if (state == QLatin1String("blind")) return guard::Status::Kind::Blind;
    return guard::Status::Kind::None;
}

// What the service tells of each entry refused for its change; when it took its list, from
// where its names come.
std::vector<guard::EntryChange> changesOf(const QVariantMap& map, guard::EntryChange::Since since) {
    const std::vector<std::string> changed = names(map.value(QStringLiteral("changed")));
    const std::vector<std::string> before = names(map.value(QStringLiteral("dialsBefore")));
    const std::vector<std::string> after = names(map.value(QStringLiteral("dialsAfter")));
    std::vector<guard::EntryChange> changes;
    for (std::size_t i = 0; i < changed.size(); ++i) {
        changes.push_back({changed[i], i < before.size() ? before[i] : std::string(),
                           i < after.size() ? after[i] : std::string(), since});
    }
    return changes;
}

// A hang-up as the service tells it, back in the guard's own form.
guard::HangUpReport reportOf(const QVariantMap& map, guard::EntryChange::Since since) {
    guard::HangUpReport report;
    report.at = QDateTime::fromMSecsSinceEpoch(map.value(QStringLiteral("at")).toLongLong());
    const QString cause = map.value(QStringLiteral("cause")).toString();
    report.cause = cause == QLatin1String("scheduled")   ? guard::HangUpCause::Scheduled
                   : cause == QLatin1String("requested") ? guard::HangUpCause::Requested
                                                         : guard::HangUpCause::Unauthorized;
    report.late = map.value(QStringLiteral("late")).toBool();
    report.unauthorized = names(map.value(QStringLiteral("unauthorized")));
    report.found = names(map.value(QStringLiteral("found")));
    report.hungUp = names(map.value(QStringLiteral("hungUp")));
    report.changed = changesOf(map, since);
    const std::vector<std::string> notHungUp = names(map.value(QStringLiteral("notHungUp")));
    const auto codes = qdbus_cast<QList<uint>>(map.value(QStringLiteral("reasonCodes")));
    for (std::size_t i = 0; i < notHungUp.size(); ++i)
        report.failed.push_back({notHungUp[i], codes.value(static_cast<qsizetype>(i))});
    return report;
}

}  // namespace

ServiceGuard::ServiceGuard(QDBusConnection bus, desktop::GuardNotices& notices, QObject* parent)
    : bus_(std::move(bus)),
      notices_(notices),
      proxy_(kName, kPath, bus_),
      watcher_(kName, bus_, QDBusServiceWatcher::WatchForOwnerChange) {
    setParent(parent);
    // polkit may ask the user for a password before the service answers.
    proxy_.setTimeout(kAnswerWithinMs);
    connect(&proxy_, &Dialsentry1Proxy::StateChanged, this,
            [this](const QString& state, const QString& name, uint reason, const QString&) {
                stateChanged(state, name, reason);
            });
    connect(&proxy_, &Dialsentry1Proxy::HungUp, this, &ServiceGuard::hungUp);
    connect(&proxy_, &Dialsentry1Proxy::TroubleEnded, this, &ServiceGuard::troubleEnded);
    connect(&proxy_, &Dialsentry1Proxy::PowerOff, this, &ServiceGuard::powerOff);
    connect(&proxy_, &Dialsentry1Proxy::EntryChanged, this, &ServiceGuard::entryChanged);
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
    getAll << kName;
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
    if (interface == kName) apply(changed);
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

// A blind service is told once: when it goes blind, and when the reason changes.
void ServiceGuard::stateChanged(const QString& state, const QString& name, uint reason) {
    const guard::Status status{kindOf(state), name.toStdString(), reason};
    const bool wasBlind = status_.kind == guard::Status::Kind::Blind;
    if (status.kind == guard::Status::Kind::Blind && status != status_) {
        notices_.blind(reason,
                       wasBlind ? record::Episode::Step::Changed : record::Episode::Step::Started);
    }
    status_ = status;
    Q_EMIT statusChanged(status);
}

guard::EntryChange::Since ServiceGuard::since() const {
    // The service's snapshot is kept over its restarts, and only the administrator takes it again.
    return listSource_ == QLatin1String("administrator") ? guard::EntryChange::Since::ListRead
                                                         : guard::EntryChange::Since::KeptSnapshot;
}

void ServiceGuard::hungUp(const QVariantMap& map) {
    const guard::HangUpReport report = reportOf(map, since());
    Q_EMIT GuardLink::hungUp(report);
    const QString episode = map.value(QStringLiteral("episode")).toString();
    if (episode.isEmpty()) {
        notices_.hungUp(report);
        return;
    }
    lastFailure_ = report;
    notices_.hangUpFailure(report, episode == QLatin1String("changed")
                                       ? record::Episode::Step::Changed
                                       : record::Episode::Step::Started);
}

void ServiceGuard::troubleEnded(const QString& kind) {
    if (kind == QLatin1String("hang-up-failure")) {
        notices_.hangUpFailure(lastFailure_, record::Episode::Step::Ended);
    } else if (kind == QLatin1String("blind")) {
        notices_.blind(0, record::Episode::Step::Ended);
    }
}

void ServiceGuard::powerOff(const QString& kind, const QString& time, const QString& detail) {
    if (kind == QLatin1String("soon")) {
        notices_.powerOffSoon(time);
    } else if (kind == QLatin1String("refused") || kind == QLatin1String("missed")) {
        notices_.powerOff({.time = time,
                           .accepted = false,
                           .error = 0,
                           .detail = detail,
                           .missed = kind == QLatin1String("missed")});
    }
}

// Told once for each change, as the service tells it once.
void ServiceGuard::entryChanged(const QString& name, const QString& dialBefore,
                                const QString& dialAfter) {
    notices_.entryChanged(
        {name.toStdString(), dialBefore.toStdString(), dialAfter.toStdString(), since()});
}

void ServiceGuard::ownerChanged(const QString& newOwner) {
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
        return Schedule{wanted.checked, time.value_or(kept.time)};
    };
    const std::optional<Schedule> newDisconnect = settled(disconnect, disconnect_);
    const std::optional<Schedule> newShutdown = settled(shutdown, shutdown_);
    if (!newDisconnect || !newShutdown) return;
    if (*newDisconnect == disconnect_ && *newShutdown == shutdown_ && !asking_) return;
    wanted_.emplace(*newDisconnect, *newShutdown);
    if (!asking_) sendSchedules();
}

void ServiceGuard::sendSchedules() {
    const auto [disconnect, shutdown] = *std::exchange(wanted_, std::nullopt);
    asking_ = true;
    auto* pending = new QDBusPendingCallWatcher(
        proxy_.SetSchedules(disconnect.checked, disconnect.time, shutdown.checked, shutdown.time),
        this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
        pending->deleteLater();
        asking_ = false;
        if (pending->isError()) {
            wanted_.reset();
            const QDBusError error = pending->error();
            Q_EMIT notice(
                tr("Orari non cambiati: %1").arg(serviceErrorText(error.name(), error.message())));
            Q_EMIT schedulesChanged(disconnect_, shutdown_);
            return;
        }
        if (wanted_) sendSchedules();
    });
}

void ServiceGuard::authorize(const std::string& name,
                             std::function<void(const QString& failure)> done) {
    auto* pending =
        new QDBusPendingCallWatcher(proxy_.Authorize(QString::fromStdString(name)), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [pending, done = std::move(done)] {
        pending->deleteLater();
        done(pending->isError()
                 ? authorizationErrorText(pending->error().name(), pending->error().message())
                 : QString());
    });
}

}  // namespace view
