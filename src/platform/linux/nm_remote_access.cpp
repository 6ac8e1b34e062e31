#include "platform/linux/nm_remote_access.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariantMap>
#include <algorithm>

namespace platform::linux_backend {
namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kManagerInterface = QStringLiteral("org.freedesktop.NetworkManager");
const QString kSettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.NetworkManager.Settings");
const QString kProfileInterface =
    QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
const QString kActiveInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

using ProfileSettings = QMap<QString, QVariantMap>;

bool isTimeout(const QDBusMessage& reply) {
    const QString name = reply.errorName();
    return name == QStringLiteral("org.freedesktop.DBus.Error.NoReply") ||
           name == QStringLiteral("org.freedesktop.DBus.Error.Timeout");
}

// A property arrives as the variant of a variant; an object-path list as a D-Bus array.
QVariant propertyValue(const QDBusMessage& reply) {
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

std::optional<std::vector<QString>> objectPaths(const QVariant& value) {
    if (value.userType() != qMetaTypeId<QDBusArgument>()) return std::nullopt;
    const auto argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QStringLiteral("ao")) return std::nullopt;
    QList<QDBusObjectPath> paths;
    argument >> paths;
    std::vector<QString> result;
    result.reserve(static_cast<std::size_t>(paths.size()));
    for (const QDBusObjectPath& path : paths) result.push_back(path.path());
    return result;
}

std::string utf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

NmRemoteAccess::NmRemoteAccess(QDBusConnection bus) : NmRemoteAccess(std::move(bus), Timing{}) {}

NmRemoteAccess::NmRemoteAccess(QDBusConnection bus, Timing timing)
    : bus_(std::move(bus)), timing_(timing) {}

std::uint32_t NmRemoteAccess::RasEnumEntriesA(const char* /*reserved*/, const char* /*phonebook*/,
                                              RasEntryNameA* entries, std::uint32_t* sizeInBytes,
                                              std::uint32_t* entryCount) {
    const auto names = profileNames();
    if (!names) return kServiceUnavailable;
    return fillEntryNames(*names, entries, sizeInBytes, entryCount);
}

std::uint32_t NmRemoteAccess::RasEnumConnectionsA(RasConnA* connections, std::uint32_t* sizeInBytes,
                                                  std::uint32_t* connectionCount) {
    const auto active = activeConnections();
    if (!active) return kServiceUnavailable;
    return fillConnections(*active, connections, sizeInBytes, connectionCount);
}

std::uint32_t NmRemoteAccess::RasHangUpA(RasHandle connection) {
    const auto known = std::find_if(known_.begin(), known_.end(), [connection](const auto& entry) {
        return entry.second.handle == connection;
    });
    if (known == known_.end()) return kRasInvalidHandle;
    // Sent to the instance that listed the connection: after a restart the same path may name
    // another connection, and the old owner's name then simply has no one behind it.
    QDBusMessage request = QDBusMessage::createMethodCall(owner_, kManagerPath, kManagerInterface,
                                                          QStringLiteral("DeactivateConnection"));
    request << QVariant::fromValue(QDBusObjectPath(known->first));
    return call(request) ? kRasSuccess : kServiceUnavailable;
}

// Profiles whose settings cannot be read (gone since the list was taken, or not visible to this
// user) are left out: they are then not authorized.
std::optional<std::vector<std::string>> NmRemoteAccess::profileNames() {
    const auto reply = call(QDBusMessage::createMethodCall(
        kService, kSettingsPath, kSettingsInterface, QStringLiteral("ListConnections")));
    if (!reply) return std::nullopt;
    const auto paths = objectPaths(reply->arguments().value(0));
    if (!paths) return std::nullopt;
    std::vector<std::string> names;
    names.reserve(paths->size());
    for (const QString& path : *paths) {
        if (auto name = profileName(path)) names.push_back(std::move(*name));
    }
    return names;
}

std::optional<std::string> NmRemoteAccess::profileName(const QString& profilePath) {
    const auto reply = call(QDBusMessage::createMethodCall(kService, profilePath, kProfileInterface,
                                                           QStringLiteral("GetSettings")));
    if (!reply) return std::nullopt;
    const QVariant value = reply->arguments().value(0);
    if (value.userType() != qMetaTypeId<QDBusArgument>()) return std::nullopt;
    ProfileSettings settings;
    value.value<QDBusArgument>() >> settings;
    const QVariant id = settings.value(QStringLiteral("connection")).value(QStringLiteral("id"));
    if (id.userType() != QMetaType::QString) return std::nullopt;
    return utf8(id.toString());
}

// An answer that cannot be read whole is no answer: the count stays 0 and the caller hangs up
// nothing, rather than acting on half a list.
std::optional<std::vector<ActiveConnection>> NmRemoteAccess::activeConnections() {
    const auto reply =
        getProperty(kService, kManagerPath, kManagerInterface, QStringLiteral("ActiveConnections"));
    if (!reply) return std::nullopt;
    const auto paths = objectPaths(propertyValue(*reply));
    if (!paths) return std::nullopt;
    if (reply->service() != owner_) {
        owner_ = reply->service();
        known_.clear();
    }
    forgetEndedConnections(*paths);

    std::vector<ActiveConnection> active;
    active.reserve(paths->size());
    for (const QString& path : *paths) {
        auto connection = activeConnection(path);
        if (!connection) return std::nullopt;
        active.push_back(std::move(*connection));
    }
    return active;
}

std::optional<ActiveConnection> NmRemoteAccess::activeConnection(const QString& activePath) {
    if (const auto known = known_.find(activePath); known != known_.end()) return known->second;
    const auto reply = getProperty(owner_, activePath, kActiveInterface, QStringLiteral("Id"));
    if (!reply) return std::nullopt;
    const QVariant id = propertyValue(*reply);
    if (id.userType() != QMetaType::QString) return std::nullopt;
    const ActiveConnection connection{++lastHandle_, utf8(id.toString())};
    known_.emplace(activePath, connection);
    return connection;
}

void NmRemoteAccess::forgetEndedConnections(const std::vector<QString>& activePaths) {
    std::erase_if(known_, [&activePaths](const auto& entry) {
        return std::find(activePaths.begin(), activePaths.end(), entry.first) == activePaths.end();
    });
}

std::optional<QDBusMessage> NmRemoteAccess::getProperty(const QString& service, const QString& path,
                                                        const QString& interface,
                                                        const QString& name) {
    QDBusMessage request =
        QDBusMessage::createMethodCall(service, path, kPropertiesInterface, QStringLiteral("Get"));
    request << interface << name;
    return call(request);
}

// QDBus::Block waits for the answer without running the event loop: the callers let no other
// event run while they enumerate.
std::optional<QDBusMessage> NmRemoteAccess::call(QDBusMessage message) {
    if (std::chrono::steady_clock::now() < hungUntil_) return std::nullopt;
    const QDBusMessage reply =
        bus_.call(message, QDBus::Block, static_cast<int>(timing_.callTimeout.count()));
    if (reply.type() == QDBusMessage::ReplyMessage) return reply;
    if (isTimeout(reply)) hungUntil_ = std::chrono::steady_clock::now() + timing_.hungServicePause;
    return std::nullopt;
}

}  // namespace platform::linux_backend
