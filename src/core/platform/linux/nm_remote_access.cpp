// SPDX-License-Identifier: MIT
#include "platform/linux/nm_remote_access.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <algorithm>
#include <string_view>

#include "platform/linux/nm_dbus_names.h"
#include "platform/linux/nm_dial_identity.h"
#include "platform/linux/nm_profile_settings.h"
#include "platform/linux/nm_readable_dial.h"

namespace platform::linux_backend {
namespace {

using namespace nm;  // NetworkManager's names

bool isTimeout(const QDBusMessage& reply) {
    const QString name = reply.errorName();
    return name == kNoReply || name == kTimeout;
}

// What a refused deactivation means for the caller: NetworkManager (or polkit behind it) did not
// allow it, the connection was no longer active, or the service could not be asked.
std::uint32_t hangUpResult(const QString& errorName) {
    if (errorName.endsWith(QStringLiteral(".PermissionDenied")) ||
        errorName.endsWith(QStringLiteral(".AccessDenied")) ||
        errorName.endsWith(QStringLiteral(".InteractiveAuthorizationRequired"))) {
        return kRasAccessDenied;
    }
    if (errorName == kConnectionNotActive || errorName == kUnknownConnection ||
        errorName == kUnknownObject) {
        return kRasInvalidHandle;
    }
    return NmRemoteAccess::kServiceUnavailable;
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

bool isText(const QVariant& value) {
    return value.userType() == QMetaType::QString;
}

// A profile's UUID, to tell it from another: one that is missing, empty, or the very mark of a
// connection no entry describes would let a profile pass for another.
std::optional<std::string> usableUuid(const QVariant& uuid) {
    if (!isText(uuid) || uuid.toString().isEmpty()) return std::nullopt;
    std::string identity = utf8(uuid.toString());
    if (identity == kUnlistedIdentity) return std::nullopt;
    return identity;
}

}  // namespace

NmRemoteAccess::NmRemoteAccess(QDBusConnection bus) : NmRemoteAccess(std::move(bus), Timing{}) {}

NmRemoteAccess::NmRemoteAccess(QDBusConnection bus, Timing timing)
    : bus_(std::move(bus)),
      timing_(timing),
      ownerWatch_(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange) {
    connect(&ownerWatch_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &NmRemoteAccess::ownerChanged);
    bus_.connect(kService, kManagerPath, kPropertiesInterface, kPropertiesChanged, this,
                 SLOT(managerChanged(QString, QVariantMap, QStringList)));
    // Every active connection's, whatever its path: the match names the interface.
    bus_.connect(kService, QString(), kPropertiesInterface, kPropertiesChanged,
                 QStringList{kActiveInterface}, QString(), this,
                 SLOT(activeChanged(QString, QVariantMap, QStringList, QDBusMessage)));
    bus_.connect(kService, kSettingsPath, kSettingsInterface, kNewConnection, this,
                 SLOT(profileAdded(QDBusObjectPath)));
    bus_.connect(kService, kSettingsPath, kSettingsInterface, kConnectionRemoved, this,
                 SLOT(profileRemoved(QDBusObjectPath)));
    // Every profile's, whatever its path.
    bus_.connect(kService, QString(), kProfileInterface, kUpdated, this,
                 SLOT(profileUpdated(QDBusMessage)));
}

bool NmRemoteAccess::isRemoteAccessType(const QString& type) {
    static const QStringList kRemoteAccessTypes = {
        QStringLiteral("gsm"),      QStringLiteral("cdma"),      QStringLiteral("pppoe"),
        QStringLiteral("adsl"),     QStringLiteral("bluetooth"), QStringLiteral("vpn"),
        QStringLiteral("wireguard")};
    return kRemoteAccessTypes.contains(type);
}

PppdStarter NmRemoteAccess::pppdStarter() {
    return {"NetworkManager", "nm-pppd-plugin.so"};
}

// NetworkManager guards with no profile as well: a profile made later is refused.
RemoteAccessDescription NmRemoteAccess::description() const {
    return {QStringLiteral("NetworkManager"), {}, {}};
}

std::uint32_t NmRemoteAccess::RasEnumEntriesA(const char* /*reserved*/, const char* /*phonebook*/,
                                              RasEntryNameA* entries, std::uint32_t* sizeInBytes,
                                              std::uint32_t* entryCount) {
    entryIdentities_.clear();
    entryDials_.clear();
    const auto listed = profiles();
    if (!listed) return kServiceUnavailable;
    std::vector<std::string> names;
    names.reserve(listed->size());
    for (const Profile& profile : *listed) names.push_back(profile.name);
    const std::uint32_t result = fillEntryNames(names, entries, sizeInBytes, entryCount);
    if (result == kRasSuccess) {
        for (const Profile& profile : *listed) {
            entryIdentities_.push_back(profile.identity);
            entryDials_.push_back(profile.dial);
        }
    }
    return result;
}

// Lists the mirror as it stands. A mirror that is not known to be current (a read timed out) is
// checked against the service's list first, once reads are no longer paused; a connection, or a
// profile behind one, that could not be read is read again. Any one still missing makes the
// listing blind.
std::uint32_t NmRemoteAccess::RasEnumConnectionsA(RasConnA* connections, std::uint32_t* sizeInBytes,
                                                  std::uint32_t* connectionCount) {
    if (!current_) {
        readList();
    } else {
        for (Active& active : active_) {
            if (!active.answered) read(active);
        }
    }
    readProfilesOfConnections();
    if (!mirrored_) {
        blindSpot_ = kServiceUnavailable;
        return kServiceUnavailable;
    }
    bool unanswered = false;
    std::vector<ActiveConnection> listed;
    for (const Active& active : active_) {
        const MirroredProfile* profile = profileOf(active);
        unanswered = unanswered || !active.answered ||
                     (active.remoteAccess && profile != nullptr && !profile->answered);
        if (active.remoteAccess) listed.push_back({active.handle, active.name});
    }
    blindSpot_ = current_ && !unanswered ? kRasSuccess : kServiceUnavailable;
    return fillConnections(listed, connections, sizeInBytes, connectionCount);
}

// Sent to the instance that listed the connection, even while reads are paused: a hung service
// takes the request in when it wakes up. After a restart the same path may name another
// connection, and the old owner's name then simply has no one behind it. A deactivation that
// times out was asked all the same; the caller sees by the listing whether the connection went.
std::uint32_t NmRemoteAccess::RasHangUpA(RasHandle connection) {
    const auto known = listed(connection);
    if (known == active_.end()) return kRasInvalidHandle;
    // The service takes requests in order: asking again before it has answered anything would
    // only hold the window for another timeout.
    if (known->deactivationTimedOutAt == answers_) return kRasSuccess;
    const auto now = std::chrono::steady_clock::now();
    if (known->deactivationAcceptedAt &&
        now - *known->deactivationAcceptedAt < timing_.hangUpTimeout)
        return kRasSuccess;
    QDBusMessage request = QDBusMessage::createMethodCall(owner_, kManagerPath, kManagerInterface,
                                                          kDeactivateConnection);
    request << QVariant::fromValue(QDBusObjectPath(known->path));
    const QDBusMessage reply = call(request, timing_.hangUpTimeout);
    if (isTimeout(reply)) {
        known->deactivationTimedOutAt = answers_;
        return kRasSuccess;
    }
    if (reply.type() != QDBusMessage::ReplyMessage) return hangUpResult(reply.errorName());
    known->deactivationAcceptedAt = now;
    return kRasSuccess;
}

void NmRemoteAccess::RasConnectionNotification(std::function<void()> changed) {
    changed_ = std::move(changed);
    if (!mirrored_) readList();
}

bool NmRemoteAccess::tellsEveryChange() {
    if (readsPaused()) return false;
    // Where nothing is mirrored, only a service that is not there tells its coming.
    if (!mirrored_) {
        QDBusConnectionInterface* daemon = bus_.interface();
        return daemon != nullptr && !daemon->isServiceRegistered(kService).value();
    }
    return current_ && std::all_of(active_.begin(), active_.end(), [this](const Active& active) {
               const MirroredProfile* profile = profileOf(active);
               return active.answered && (profile == nullptr || profile->answered);
           });
}

std::uint32_t NmRemoteAccess::blindSpot() {
    return blindSpot_;
}

std::vector<std::string> NmRemoteAccess::entryIdentities() {
    return entryIdentities_;
}

std::string NmRemoteAccess::connectionIdentity(RasHandle connection) {
    const auto known = listed(connection);
    return known != active_.end() ? known->identity : std::string(kUnlistedIdentity);
}

std::vector<std::string> NmRemoteAccess::entryDials() {
    return entryDials_;
}

// The dial of the profile behind the connection, as the mirror last read it.
std::string NmRemoteAccess::connectionDial(RasHandle connection) {
    const auto known = listed(connection);
    if (known == active_.end() || known->identity == kUnlistedIdentity) return {};
    const MirroredProfile* profile = profileOf(*known);
    return profile != nullptr ? profile->profile.dial : std::string();
}

void NmRemoteAccess::onEntriesChanged(std::function<void()> changed) {
    entriesChanged_ = std::move(changed);
}

// Profiles whose settings cannot be read (gone since the list was taken, or not visible to this
// user) are left out: they are then not authorized. One the service does not describe in time
// may be an authorized one, so the phonebook then fails rather than come back shorter. The
// mirror takes in the profiles it does not hold yet, so that a later update is told against
// what the snapshot saw; those it holds it keeps, for their change signals may still be on the
// way, and are to be told when they come.
std::optional<std::vector<NmRemoteAccess::Profile>> NmRemoteAccess::profiles() {
    const QDBusMessage reply = query(QDBusMessage::createMethodCall(
        kService, kSettingsPath, kSettingsInterface, kListConnections));
    if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    const auto paths = objectPaths(reply.arguments().value(0));
    if (!paths) return std::nullopt;
    std::vector<Profile> listed;
    listed.reserve(paths->size());
    for (const QString& path : *paths) {
        const QDBusMessage settings =
            query(QDBusMessage::createMethodCall(kService, path, kProfileInterface, kGetSettings));
        if (isTimeout(settings)) return std::nullopt;
        if (auto found = profileIn(settings)) {
            profiles_.try_emplace(path, MirroredProfile{*found, true});
            listed.push_back(std::move(*found));
        }
    }
    return listed;
}

// A Remote Access profile from its settings; nothing for any other profile, one that cannot be
// read, or one without a UUID to tell it from another of the same name.
std::optional<NmRemoteAccess::Profile> NmRemoteAccess::profileIn(const QDBusMessage& settings) {
    if (settings.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    const QVariant value = settings.arguments().value(0);
    if (value.userType() != qMetaTypeId<QDBusArgument>() ||
        value.value<QDBusArgument>().currentSignature() != QStringLiteral("a{sa{sv}}"))
        return std::nullopt;
    NmProfileSettings sections;
    value.value<QDBusArgument>() >> sections;
    const QVariantMap connection = sections.value(QStringLiteral("connection"));
    const QVariant id = connection.value(QStringLiteral("id"));
    const QVariant type = connection.value(QStringLiteral("type"));
    auto uuid = usableUuid(connection.value(QStringLiteral("uuid")));
    if (!isText(id) || !isText(type) || !isRemoteAccessType(type.toString()) || !uuid)
        return std::nullopt;
    return Profile{utf8(id.toString()), std::move(*uuid), NmDialIdentity::of(sections),
                   NmReadableDial::of(sections), MmBearerDial::ofProfile(sections)};
}

// Reads a profile into the mirror, and answers whether it is a Remote Access profile the mirror
// did not know as it is now: one it did not hold, or held with another identity. A profile that
// does not answer in time is kept, unanswered; one that is gone or is no Remote Access profile is
// dropped.
bool NmRemoteAccess::readProfile(const QString& path) {
    const QDBusMessage reply =
        query(QDBusMessage::createMethodCall(kService, path, kProfileInterface, kGetSettings));
    if (isTimeout(reply)) {
        profiles_[path].answered = false;
        return false;
    }
    auto read = profileIn(reply);
    if (!read) {
        profiles_.erase(path);
        return false;
    }
    const auto known = profiles_.find(path);
    const bool changed = known == profiles_.end() || known->second.profile.identity.empty() ||
                         known->second.profile.identity != read->identity;
    profiles_[path] = MirroredProfile{std::move(*read), true};
    return changed;
}

// Each connection's profile that the mirror lacks or could not read before, so that what the
// connection dials is known. A profile found changed is told once the caller is done.
void NmRemoteAccess::readProfilesOfConnections() {
    bool changed = false;
    for (Active& active : active_) {
        if (!active.answered || !active.remoteAccess || active.profilePath.isEmpty()) continue;
        const MirroredProfile* profile = profileOf(active);
        if (profile == nullptr || !profile->answered)
            changed = readProfile(active.profilePath) || changed;
    }
    identifyAll();
    if (changed) tellEntriesChangedLater();
}

const NmRemoteAccess::MirroredProfile* NmRemoteAccess::profileOf(const Active& active) const {
    const auto found = profiles_.find(active.profilePath);
    return found != profiles_.end() ? &found->second : nullptr;
}

// A connection's identity is its profile's as the mirror holds it now: none while the profile
// could not be read, or when the profile does not carry the connection's UUID.
void NmRemoteAccess::identify(Active& active) const {
    const MirroredProfile* profile = profileOf(active);
    const bool told = active.answered && active.uuid && fitsEntryName(active.name) &&
                      profile != nullptr && profile->answered &&
                      profile->profile.uuid == *active.uuid;
    active.identity = told ? profile->profile.identity : std::string(kUnlistedIdentity);
}

// Only of connections whose profile is known to be theirs, as their identity is.
std::vector<MmBearerDial> NmRemoteAccess::connectionBearerDials() const {
    std::vector<MmBearerDial> dials;
    for (const Active& active : active_) {
        const MirroredProfile* profile = profileOf(active);
        if (!active.remoteAccess || active.identity == kUnlistedIdentity || profile == nullptr ||
            !profile->profile.bearerDial)
            continue;
        dials.push_back(*profile->profile.bearerDial);
    }
    return dials;
}

void NmRemoteAccess::readConnectionsAgain() {
    if (readList()) readProfilesOfConnections();
}

void NmRemoteAccess::identifyAll() {
    for (Active& active : active_) identify(active);
}

void NmRemoteAccess::tellEntriesChanged() {
    if (entriesChanged_) entriesChanged_();
}

// From within a call of the program, which is not to be called back before it returns.
void NmRemoteAccess::tellEntriesChangedLater() {
    QMetaObject::invokeMethod(this, &NmRemoteAccess::tellEntriesChanged, Qt::QueuedConnection);
}

// Reads the service's list of active connections into the mirror: a connection still at the
// same path on the same instance keeps its handle and what is known of it. A service that did
// not answer in time keeps the mirror, whose connections can still be hung up; one that is gone,
// or answers what cannot be read, takes it along.
bool NmRemoteAccess::readList() {
    QDBusMessage request = QDBusMessage::createMethodCall(
        kService, kManagerPath, kPropertiesInterface, QStringLiteral("Get"));
    request << kManagerInterface << kActiveConnections;
    const QDBusMessage reply = query(request);
    const auto paths = reply.type() == QDBusMessage::ReplyMessage
                           ? objectPaths(propertyValue(reply))
                           : std::nullopt;
    if (!paths) {
        if (isTimeout(reply)) {
            current_ = false;
        } else {
            forgetMirror();
        }
        return false;
    }
    if (reply.service() != owner_) {
        if (!owner_.isEmpty()) profiles_.clear();  // another instance's
        owner_ = reply.service();
        active_.clear();
    }
    mirrored_ = true;
    current_ = true;
    follow(*paths);  // a read that times out here leaves the mirror unconfirmed again
    return true;
}

// The mirror takes the service's new list: connections it holds stay as they are, new ones are
// read, and those no longer listed are dropped. A path given again after a removal is a new
// connection, read afresh.
void NmRemoteAccess::follow(const std::vector<QString>& paths) {
    std::vector<Active> next;
    next.reserve(paths.size());
    for (const QString& path : paths) {
        const auto known = std::find_if(active_.begin(), active_.end(),
                                        [&path](const Active& a) { return a.path == path; });
        Active active =
            known != active_.end() ? *known : Active{.path = path, .handle = ++lastHandle_};
        if (!active.answered) read(active);
        next.push_back(std::move(active));
    }
    active_ = std::move(next);
}

// One round trip: the connection's Id, Type, Uuid and Connection, and one more for its profile:
// a profile updated just before it was dialed is judged as it is, even while the service's
// Updated is still on its way. A connection whose Type cannot be read counts as Remote
// Access, one whose Id cannot be read has an empty name, and one whose profile cannot be told has
// no identity: it is judged, and fails. Nothing read before is kept when the service does not
// answer: the read was made because something changed.
void NmRemoteAccess::read(Active& active) {
    QDBusMessage request = QDBusMessage::createMethodCall(owner_, active.path, kPropertiesInterface,
                                                          QStringLiteral("GetAll"));
    request << kActiveInterface;
    const QDBusMessage reply = query(request);
    active.answered = reply.type() == QDBusMessage::ReplyMessage;
    const auto properties =
        active.answered ? qdbus_cast<QVariantMap>(reply.arguments().value(0)) : QVariantMap();
    const QVariant id = properties.value(kId);
    const QVariant type = properties.value(kType);
    const QVariant profile = properties.value(kConnection);
    active.remoteAccess = !isText(type) || isRemoteAccessType(type.toString());
    active.name = isText(id) ? utf8(id.toString()) : std::string();
    // A connection whose Id cannot be read is told by nothing else either.
    active.uuid = isText(id) ? usableUuid(properties.value(kUuid)) : std::nullopt;
    active.profilePath = profile.userType() == qMetaTypeId<QDBusObjectPath>()
                             ? profile.value<QDBusObjectPath>().path()
                             : QString();
    if (active.answered && active.remoteAccess && !active.profilePath.isEmpty() &&
        readProfile(active.profilePath)) {
        tellEntriesChangedLater();
    }
    identify(active);
}

void NmRemoteAccess::forgetMirror() {
    mirrored_ = false;
    current_ = false;
    active_.clear();
}

// Calls back when the Remote Access connections are not those of before: one appeared, was
// renamed, changed profile or ended.
void NmRemoteAccess::reportChanges(const std::vector<Active>& before) {
    const auto holds = [](const std::vector<Active>& list, const Active& connection) {
        return std::any_of(list.begin(), list.end(), [&connection](const Active& a) {
            return a.remoteAccess && a.handle == connection.handle && a.name == connection.name &&
                   a.identity == connection.identity;
        });
    };
    const auto lacks = [&holds](const std::vector<Active>& list, const std::vector<Active>& other) {
        return std::any_of(other.begin(), other.end(),
                           [&](const Active& a) { return a.remoteAccess && !holds(list, a); });
    };
    if ((lacks(before, active_) || lacks(active_, before)) && changed_) changed_();
}

// The Remote Access connection of the mirror that has this handle.
std::vector<NmRemoteAccess::Active>::iterator NmRemoteAccess::listed(RasHandle handle) {
    return std::find_if(active_.begin(), active_.end(),
                        [handle](const Active& a) { return a.handle == handle && a.remoteAccess; });
}

void NmRemoteAccess::managerChanged(const QString& interface, const QVariantMap& changed,
                                    const QStringList& invalidated) {
    if (interface != kManagerInterface || !mirrored_) return;
    const std::vector<Active> before = active_;
    const auto value = changed.constFind(kActiveConnections);
    const auto paths = value != changed.cend() ? objectPaths(*value) : std::nullopt;
    if (paths) {
        follow(*paths);
    } else if (value != changed.cend() || invalidated.contains(kActiveConnections)) {
        readList();  // a change that cannot be read
    } else {
        return;
    }
    reportChanges(before);
}

// Only a change of name, type or profile matters; one for a connection the mirror does not hold
// means the mirror has missed something.
void NmRemoteAccess::activeChanged(const QString& interface, const QVariantMap& changed,
                                   const QStringList& invalidated, const QDBusMessage& message) {
    if (interface != kActiveInterface || !mirrored_) return;
    const auto describing = [](const QStringList& properties) {
        return properties.contains(kId) || properties.contains(kType) ||
               properties.contains(kUuid) || properties.contains(kConnection);
    };
    if (!describing(changed.keys()) && !describing(invalidated)) return;
    const std::vector<Active> before = active_;
    const auto known = std::find_if(active_.begin(), active_.end(), [&message](const Active& a) {
        return a.path == message.path();
    });
    if (known != active_.end()) {
        read(*known);
    } else {
        readList();
    }
    reportChanges(before);
}

// A new instance has not been found slow, and has none of the old one's connections or
// profiles.
void NmRemoteAccess::ownerChanged() {
    forgetMirror();
    profiles_.clear();
    readsPausedUntil_ = {};
    readList();
    if (changed_) changed_();
}

// A new Remote Access profile is told, whatever it dials: it may take an authorized name.
void NmRemoteAccess::profileAdded(const QDBusObjectPath& path) {
    const std::vector<Active> before = active_;
    const bool added = readProfile(path.path());
    identifyAll();
    reportChanges(before);
    if (added) tellEntriesChanged();
}

void NmRemoteAccess::profileRemoved(const QDBusObjectPath& path) {
    const std::vector<Active> before = active_;
    profiles_.erase(path.path());
    identifyAll();
    reportChanges(before);
}

// Read again whatever changed: a profile that now dials elsewhere changes the identity of its
// connections at once. One that does not answer leaves them without an identity until it does.
void NmRemoteAccess::profileUpdated(const QDBusMessage& message) {
    const std::vector<Active> before = active_;
    const bool changed = readProfile(message.path());
    identifyAll();
    reportChanges(before);
    if (changed) tellEntriesChanged();
}

// A read, given up after callTimeout and not even sent while reads are paused.
QDBusMessage NmRemoteAccess::query(const QDBusMessage& message) {
    if (readsPaused()) {
        return message.createErrorReply(kNoReply,
                                        QStringLiteral("NetworkManager is not answering"));
    }
    return call(message, timing_.callTimeout);
}

// QDBus::Block waits for the answer without running the event loop: the callers let no other
// event run while they ask. A timeout pauses the reads and leaves the mirror unconfirmed; any
// answer means that what was sent before it has been taken in, deactivations included.
QDBusMessage NmRemoteAccess::call(const QDBusMessage& message, std::chrono::milliseconds timeout) {
    const QDBusMessage reply = bus_.call(message, QDBus::Block, static_cast<int>(timeout.count()));
    if (isTimeout(reply)) {
        readsPausedUntil_ = std::chrono::steady_clock::now() + timing_.hungServicePause;
        current_ = false;
    } else {
        ++answers_;
    }
    return reply;
}

bool NmRemoteAccess::readsPaused() const {
    return std::chrono::steady_clock::now() < readsPausedUntil_;
}

}  // namespace platform::linux_backend
