// SPDX-License-Identifier: MIT
#include "platform/linux/mm_remote_access.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QMap>
#include <QMetaType>
#include <QVariant>
#include <algorithm>

#include "platform/linux/mm_dbus_names.h"
#include "platform/ras_records.h"

namespace platform::linux_backend {
namespace {

using namespace mm;  // ModemManager's names

// More objects than any modem has are a service that is not to be followed.
constexpr qsizetype kMaxObjects = 4096;
// What a modem or a network's USSD menu shows is for people, and no longer than a line.
constexpr qsizetype kMaxShownText = 100;

using Interfaces = QMap<QString, QVariantMap>;

bool isTimeout(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ErrorMessage &&
           reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.NoReply");
}

bool isGone(const QDBusMessage& reply) {
    const QString error = reply.errorName();
    return error == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") ||
           error == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner");
}

std::optional<std::vector<QString>> objectPaths(const QVariant& value) {
    if (value.userType() != qMetaTypeId<QDBusArgument>()) return std::nullopt;
    const auto argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QStringLiteral("ao")) return std::nullopt;
    QList<QDBusObjectPath> paths;
    argument >> paths;
    if (paths.size() > kMaxObjects) return std::nullopt;
    std::vector<QString> result;
    for (const QDBusObjectPath& path : paths) result.push_back(path.path());
    return result;
}

// GetManagedObjects' answer, a{oa{sa{sv}}}; nothing when it has another shape.
std::optional<std::map<QString, Interfaces>> managedObjects(const QDBusMessage& reply) {
    const QVariant value = reply.arguments().value(0);
    if (value.userType() != qMetaTypeId<QDBusArgument>()) return std::nullopt;
    const auto argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QStringLiteral("a{oa{sa{sv}}}")) return std::nullopt;
    std::map<QString, Interfaces> objects;
    argument.beginMap();
    while (!argument.atEnd()) {
        if (std::ssize(objects) >= kMaxObjects) return std::nullopt;
        QDBusObjectPath path;
        Interfaces interfaces;
        argument.beginMapEntry();
        argument >> path >> interfaces;
        argument.endMapEntry();
        objects[path.path()] = std::move(interfaces);
    }
    argument.endMap();
    return objects;
}

std::string utf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A text property; empty when it is none, as a name that is empty is never authorized.
QString textOf(const QVariant& value) {
    return value.userType() == QMetaType::QString ? value.toString() : QString();
}

std::optional<qint64> numberOf(const QVariant& value) {
    switch (value.userType()) {
        case QMetaType::Int:
        case QMetaType::UInt:
            return value.toLongLong();
        default:
            return std::nullopt;
    }
}

// Text for people: control and formatting characters, which could break a line or reorder what
// is shown, become U+FFFD, and what is longer than a line is cut.
QString readable(const QString& text) {
    QString shown = text.left(kMaxShownText);
    for (QChar& c : shown) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            c = QChar::ReplacementCharacter;
    }
    return shown.size() < text.size() ? shown + QChar(0x2026) : shown;
}

// The modem as its maker and model name it, and by its path.
// The nodes of a modem's Ports, a(su) of a name and a type, that take AT commands (type 3): those
// dial. Its control ports (QMI, MBIM) are held by ModemManager's own proxies, its GPS port by
// gpsd. A name that is no plain file name of /dev is no port.
std::vector<std::filesystem::path> portNodes(const QVariant& value) {
    constexpr uint kAtPort = 3;
    constexpr qsizetype kLongestName = 64;
    if (value.userType() != qMetaTypeId<QDBusArgument>()) return {};
    const auto argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QStringLiteral("a(su)")) return {};
    std::vector<std::filesystem::path> nodes;
    argument.beginArray();
    while (!argument.atEnd() && nodes.size() < static_cast<std::size_t>(kMaxObjects)) {
        QString name;
        uint type = 0;
        argument.beginStructure();
        argument >> name >> type;
        argument.endStructure();
        const bool plain = !name.isEmpty() && name.size() <= kLongestName && !name.contains(u'/') &&
                           name != u"." && name != u"..";
        if (plain && type == kAtPort)
            nodes.push_back(std::filesystem::path("/dev") / name.toStdString());
    }
    argument.endArray();
    return nodes;
}

std::string modemText(const QVariantMap& modem, const QString& path) {
    const QString maker = readable(textOf(modem.value(QStringLiteral("Manufacturer"))));
    const QString model = readable(textOf(modem.value(QStringLiteral("Model"))));
    const QString name = (maker + u' ' + model).trimmed();
    return utf8(name.isEmpty() ? path : QStringLiteral("%1 (%2)").arg(name, path));
}

// A name as an entry's, and the identity that tells a name cut to fit from the whole.
void nameAndIdentity(const QString& text, const std::string& identity, std::string& name,
                     std::string& identityOut) {
    const std::string whole = utf8(text);
    name = toEntryName(whole);
    identityOut = fitsEntryName(whole) ? identity : std::string(kUnlistedIdentity);
}

}  // namespace

MmRemoteAccess::MmRemoteAccess(QDBusConnection bus, NetworkManagersDial networkManagers)
    : MmRemoteAccess(std::move(bus), std::move(networkManagers), Timing{}) {}

MmRemoteAccess::MmRemoteAccess(QDBusConnection bus, NetworkManagersDial networkManagers,
                               Timing timing)
    : bus_(std::move(bus)),
      networkManagers_(std::move(networkManagers)),
      timing_(timing),
      ownerWatch_(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange) {
    connect(&ownerWatch_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &MmRemoteAccess::ownerChanged);
    // Whatever the path: the modems, bearers, calls and messages are ModemManager's own objects.
    const std::pair<QString, QString> changes[] = {
        {kObjectManagerInterface, kInterfacesAdded},
        {kObjectManagerInterface, kInterfacesRemoved},
        {kPropertiesInterface, kPropertiesChanged},
        {kVoiceInterface, kCallAdded},
        {kVoiceInterface, kCallDeleted},
        {kMessagingInterface, kAdded},
        {kMessagingInterface, kDeleted},
    };
    for (const auto& [interface, member] : changes) {
        bus_.connect(kService, QString(), interface, member, this,
                     SLOT(objectsChanged(QDBusMessage)));
    }
}

bool MmRemoteAccess::runsOn(const QDBusConnection& bus) {
    QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr;
    return daemon != nullptr && daemon->isServiceRegistered(kService).value();
}

RemoteAccessDescription MmRemoteAccess::description() const {
    return {QStringLiteral("ModemManager"), {}, {}};
}

std::uint32_t MmRemoteAccess::RasEnumEntriesA(const char*, const char*, RasEntryNameA* entries,
                                              std::uint32_t* sizeInBytes,
                                              std::uint32_t* entryCount) {
    return fillEntryNames({}, entries, sizeInBytes, entryCount);
}

std::uint32_t MmRemoteAccess::RasEnumConnectionsA(RasConnA* connections, std::uint32_t* sizeInBytes,
                                                  std::uint32_t* connectionCount) {
    if (!current_) {
        current_ = true;
        auto links = readLinks();
        blindSpot_ = links ? kRasSuccess : kRasServiceUnavailable;
        // What could not be read is read again at the next listing; what was read stays listed.
        if (links)
            list(std::move(*links));
        else
            current_ = false;
    }
    std::vector<ActiveConnection> active;
    for (const Listed& one : listed_) {
        if (!isNetworkManagers(one.link)) active.push_back({one.handle, one.link.name});
    }
    return fillConnections(active, connections, sizeInBytes, connectionCount);
}

// Asked at every listing, as NetworkManager's connections come and go while the modem's objects
// stay as they are.
bool MmRemoteAccess::isNetworkManagers(const Link& link) const {
    return link.bearer && networkManagers_ && networkManagers_(*link.bearer);
}

// Each link keeps the handle it had in the last listing; a new one gets a new handle.
void MmRemoteAccess::list(std::vector<Link> links) {
    std::map<Key, RasHandle> handles;
    std::vector<Listed> listed;
    for (Link& link : links) {
        const Key key = keyOf(link);
        if (handles.contains(key)) continue;
        // Those a modem held when it was first read are none of this run's; the others are
        // listed once.
        if (link.sent && (!sentSeen_.insert(key).second || !modemsRead_.contains(modemKeyOf(link))))
            continue;
        const auto earlier = handles_.find(key);
        const RasHandle handle = earlier != handles_.end() ? earlier->second : newHandle(handles);
        handles.emplace(key, handle);
        listed.push_back({std::move(link), handle});
    }
    handles_ = std::move(handles);
    listed_ = std::move(listed);
    modemsRead_ = std::move(modemsReading_);
}

std::pair<QString, std::uint64_t> MmRemoteAccess::modemKeyOf(const Link& link) const {
    const auto removed = removals_.find(link.modem);
    return {link.modem, removed != removals_.end() ? removed->second : 0};
}

MmRemoteAccess::Key MmRemoteAccess::keyOf(const Link& link) const {
    const auto removed = removals_.find(link.path);
    return {link.path, removed != removals_.end() ? removed->second : 0,
            static_cast<int>(link.kind), link.name};
}

// One that neither the last listing nor this one has given out.
RasHandle MmRemoteAccess::newHandle(const std::map<Key, RasHandle>& given) {
    const auto inUse = [this, &given](RasHandle handle) {
        const auto holds = [handle](const auto& entry) { return entry.second == handle; };
        return std::any_of(handles_.begin(), handles_.end(), holds) ||
               std::any_of(given.begin(), given.end(), holds);
    };
    do {
        ++lastHandle_;
    } while (lastHandle_ == 0 || inUse(lastHandle_));
    return lastHandle_;
}

std::optional<std::vector<MmRemoteAccess::Link>> MmRemoteAccess::readLinks() {
    const QDBusMessage reply = read(QDBusMessage::createMethodCall(
        kService, kManagerPath, kObjectManagerInterface, kGetManagedObjects));
    if (reply.type() == QDBusMessage::ErrorMessage && isGone(reply)) {
        tellPorts({});
        return std::vector<Link>{};
    }
    if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    const auto objects = managedObjects(reply);
    if (!objects) return std::nullopt;
    std::vector<Link> links;
    std::vector<std::filesystem::path> ports;
    modemsReading_.clear();
    for (const auto& [modem, interfaces] : *objects) {
        if (!interfaces.contains(kModemInterface)) continue;
        const auto removed = removals_.find(modem);
        modemsReading_.emplace(modem, removed != removals_.end() ? removed->second : 0);
        if (!readModem(modem, interfaces, links)) return std::nullopt;
        for (auto& node : portNodes(interfaces[kModemInterface].value(QStringLiteral("Ports"))))
            ports.push_back(std::move(node));
    }
    tellPorts(std::move(ports));
    return links;
}

void MmRemoteAccess::tellPorts(std::vector<std::filesystem::path> nodes) {
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    if (nodes == ports_) return;
    ports_ = std::move(nodes);
    if (portsRead_) portsRead_(ports_);
}

// The bearers, calls and messages a modem lists, each read afresh.
bool MmRemoteAccess::readModem(const QString& modem, const Interfaces& interfaces,
                               std::vector<Link>& links) {
    struct Part {
        QString interface;
        QString property;
        bool (MmRemoteAccess::*read)(const QString&, const QString&, std::vector<Link>&);
    };
    const Part parts[] = {
        {kModemInterface, QStringLiteral("Bearers"), &MmRemoteAccess::readBearer},
        {kVoiceInterface, QStringLiteral("Calls"), &MmRemoteAccess::readCall},
        {kMessagingInterface, QStringLiteral("Messages"), &MmRemoteAccess::readMessage},
    };
    const std::size_t first = links.size();
    if (interfaces.contains(kUssdInterface)) readUssd(modem, interfaces[kUssdInterface], links);
    for (const Part& part : parts) {
        const QVariant value = interfaces.value(part.interface).value(part.property);
        if (!value.isValid()) continue;
        const auto paths = objectPaths(value);
        if (!paths) return false;
        for (const QString& path : *paths) {
            if (!(this->*part.read)(modem, path, links)) return false;
        }
    }
    const std::string shown = " sul modem " + modemText(interfaces.value(kModemInterface), modem);
    for (std::size_t i = first; i < links.size(); ++i) links[i].dial += shown;
    return true;
}

// An object's properties of that interface; an empty map for one that is gone, as it may be
// removed between two reads; nothing when the service did not answer as it should.
std::optional<QVariantMap> MmRemoteAccess::properties(const QString& path,
                                                      const QString& interface) {
    QDBusMessage request =
        QDBusMessage::createMethodCall(kService, path, kPropertiesInterface, kGetAll);
    request.setArguments({interface});
    const QDBusMessage reply = read(request);
    if (reply.type() == QDBusMessage::ErrorMessage &&
        (reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.UnknownObject") ||
         reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod")))
        return QVariantMap{};
    if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    const QVariant value = reply.arguments().value(0);
    if (value.userType() != qMetaTypeId<QDBusArgument>() ||
        value.value<QDBusArgument>().currentSignature() != QStringLiteral("a{sv}"))
        return std::nullopt;
    QVariantMap map;
    value.value<QDBusArgument>() >> map;
    return map;
}

// A read, which fails at once while reads are paused: a service that let one time out is not
// waited for at every check, each of which would block the program for as long.
QDBusMessage MmRemoteAccess::read(const QDBusMessage& request) {
    if (std::chrono::steady_clock::now() < readsPausedUntil_)
        return request.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
                                        QStringLiteral("ModemManager is not answering"));
    const QDBusMessage reply =
        bus_.call(request, QDBus::Block, static_cast<int>(timing_.callTimeout.count()));
    if (isTimeout(reply))
        readsPausedUntil_ = std::chrono::steady_clock::now() + timing_.hungServicePause;
    return reply;
}

// A connected bearer.
bool MmRemoteAccess::readBearer(const QString& modem, const QString& path,
                                std::vector<Link>& links) {
    const auto read = properties(path, kBearerInterface);
    if (!read) return false;
    const QVariant connected = read->value(QStringLiteral("Connected"));
    if (connected.userType() != QMetaType::Bool || !connected.toBool()) return true;
    const QVariant dialed = read->value(QStringLiteral("Properties"));
    QVariantMap settings;
    if (dialed.userType() == qMetaTypeId<QDBusArgument>() &&
        dialed.value<QDBusArgument>().currentSignature() == QStringLiteral("a{sv}"))
        dialed.value<QDBusArgument>() >> settings;
    else if (dialed.userType() == QMetaType::QVariantMap)
        settings = dialed.toMap();
    const MmBearerDial dial = MmBearerDial::ofBearer(settings);
    Link link{Kind::Bearer, path, modem, {}, {}, {}, dial};
    const std::string& shown = dial.apn.empty() ? dial.number : dial.apn;
    nameAndIdentity(QString::fromStdString(shown), kUnlistedIdentity, link.name, link.identity);
    link.dial = "connessione dati " + (dial.apn.empty() ? link.name : "APN " + link.name);
    links.push_back(std::move(link));
    return true;
}

// An outgoing call that has not ended.
bool MmRemoteAccess::readCall(const QString& modem, const QString& path, std::vector<Link>& links) {
    const auto read = properties(path, kCallInterface);
    if (!read) return false;
    if (read->isEmpty()) return true;
    const auto direction = numberOf(read->value(QStringLiteral("Direction")));
    const auto state = numberOf(read->value(QStringLiteral("State")));
    if (direction == kCallIncoming || state == kCallTerminated) return true;
    Link link{Kind::Call, path, modem, {}, {}, {}, {}};
    nameAndIdentity(textOf(read->value(QStringLiteral("Number"))), {}, link.name, link.identity);
    link.dial = "chiamata vocale";
    links.push_back(std::move(link));
    return true;
}

// A message to submit that has not been sent yet.
bool MmRemoteAccess::readMessage(const QString& modem, const QString& path,
                                 std::vector<Link>& links) {
    const auto read = properties(path, kSmsInterface);
    if (!read) return false;
    if (read->isEmpty()) return true;
    const auto type = numberOf(read->value(QStringLiteral("PduType")));
    const auto state = numberOf(read->value(QStringLiteral("State")));
    const bool sent = state == kSmsSent;
    const bool received =
        type == kSmsDeliver || type == kSmsStatusReport || type == kSmsCdmaDeliver;
    if (received ||
        (state != kSmsUnknownState && state != kSmsStored && state != kSmsSending && !sent))
        return true;
    Link link{Kind::Message, path, modem, {}, {}, {}, {}, sent};
    nameAndIdentity(textOf(read->value(QStringLiteral("Number"))), {}, link.name, link.identity);
    link.dial = sent ? "SMS già inviato" : "SMS";
    links.push_back(std::move(link));
    return true;
}

// The session's properties come with the modem's, and so do their changes.
void MmRemoteAccess::readUssd(const QString& modem, const QVariantMap& session,
                              std::vector<Link>& links) {
    const auto state = numberOf(session.value(QStringLiteral("State")));
    if (state != kUssdActive && state != kUssdUserResponse) return;
    Link link{Kind::Ussd, modem, modem, kUssdName, {}, {}, {}};
    const QString request = readable(textOf(session.value(QStringLiteral("NetworkRequest"))));
    link.dial = request.isEmpty() ? std::string("sessione USSD")
                                  : utf8(QStringLiteral("sessione USSD («%1»)").arg(request));
    links.push_back(std::move(link));
}

const MmRemoteAccess::Listed* MmRemoteAccess::listed(RasHandle handle) const {
    const auto found = std::find_if(listed_.begin(), listed_.end(),
                                    [handle](const Listed& one) { return one.handle == handle; });
    return found != listed_.end() ? &*found : nullptr;
}

std::uint32_t MmRemoteAccess::RasHangUpA(RasHandle connection) {
    const Listed* one = listed(connection);
    if (one == nullptr) return kRasInvalidHandle;
    const Link& link = one->link;
    QDBusMessage request;
    switch (link.kind) {
        case Kind::Bearer:
            request =
                QDBusMessage::createMethodCall(kService, link.path, kBearerInterface, kDisconnect);
            break;
        case Kind::Call:
            request = QDBusMessage::createMethodCall(kService, link.path, kCallInterface, kHangup);
            break;
        case Kind::Message:
            request =
                QDBusMessage::createMethodCall(kService, link.modem, kMessagingInterface, kDelete);
            request.setArguments({QVariant::fromValue(QDBusObjectPath(link.path))});
            break;
        case Kind::Ussd:
            request = QDBusMessage::createMethodCall(kService, link.path, kUssdInterface, kCancel);
            break;
    }
    return ask(request);
}

// A hang-up that times out counts as asked: it still waits in the service's queue. Whatever the
// answer, the next listing reads the modems again.
std::uint32_t MmRemoteAccess::ask(const QDBusMessage& request) {
    const QDBusMessage reply =
        bus_.call(request, QDBus::Block, static_cast<int>(timing_.hangUpTimeout.count()));
    current_ = false;
    if (reply.type() == QDBusMessage::ReplyMessage || isTimeout(reply)) return kRasSuccess;
    const QString error = reply.errorName();
    if (error == QStringLiteral("org.freedesktop.DBus.Error.UnknownObject") || isGone(reply))
        return kRasInvalidHandle;
    if (error == QStringLiteral("org.freedesktop.DBus.Error.AccessDenied") ||
        error.endsWith(QStringLiteral(".Unauthorized")))
        return kRasAccessDenied;
    return kRasServiceUnavailable;
}

std::string MmRemoteAccess::connectionIdentity(RasHandle connection) {
    const Listed* one = listed(connection);
    return one != nullptr ? one->link.identity : std::string();
}

std::string MmRemoteAccess::connectionDial(RasHandle connection) {
    const Listed* one = listed(connection);
    return one != nullptr ? one->link.dial : std::string();
}

void MmRemoteAccess::RasConnectionNotification(std::function<void()> changed) {
    changed_ = std::move(changed);
}

// A removed object's path may come back at once for another: the removal is counted, so that
// the new one is another connection.
void MmRemoteAccess::objectsChanged(const QDBusMessage& message) {
    const QString member = message.member();
    if (member == kInterfacesRemoved || member == kCallDeleted || member == kDeleted) {
        const QVariant path = message.arguments().value(0);
        if (path.userType() == qMetaTypeId<QDBusObjectPath>())
            ++removals_[path.value<QDBusObjectPath>().path()];
    }
    tell();
}

// A new owner is another ModemManager, whose objects are all new.
void MmRemoteAccess::ownerChanged() {
    for (const Listed& one : listed_) ++removals_[one.link.path];
    modemsRead_.clear();
    tell();
}

void MmRemoteAccess::tell() {
    current_ = false;
    if (changed_) changed_();
}

}  // namespace platform::linux_backend
