// SPDX-License-Identifier: MIT
#include "platform/linux/nm_dial_identity.h"

#include <QByteArrayList>
#include <QCryptographicHash>
#include <QDBusArgument>
#include <QList>
#include <algorithm>
#include <initializer_list>

#include "platform/linux/dbus_canonical_form.h"

namespace platform::linux_backend {
namespace {

// Bumped whenever what counts changes, so that no identity of one rule passes for another's.
constexpr char kVersion[] = "dialsentry-nm-dial-identity/1\n";

const QString kConnection = QStringLiteral("connection");
const QString kGsm = QStringLiteral("gsm");
const QString kCdma = QStringLiteral("cdma");
const QString kWireguard = QStringLiteral("wireguard");

struct Section {
    QString name;
    QStringList keys;
};

const QList<Section>& gsmAndCdma() {
    static const QList<Section> sections = {
        {kGsm,
         {QStringLiteral("number"), QStringLiteral("apn"), QStringLiteral("username"),
          QStringLiteral("network-id"), QStringLiteral("sim-id"), QStringLiteral("device-id"),
          QStringLiteral("auto-config"), QStringLiteral("initial-eps-bearer-apn")}},
        {kCdma, {QStringLiteral("number"), QStringLiteral("username")}},
    };
    return sections;
}

// The settings of each type that decide its far end, beyond those of the connection section.
QList<Section> decidingSections(const QString& type) {
    if (type == kGsm) return {gsmAndCdma().at(0)};
    if (type == kCdma) return {gsmAndCdma().at(1)};
    if (type == QStringLiteral("pppoe"))
        return {{type, {QStringLiteral("service"), QStringLiteral("parent")}}};
    if (type == QStringLiteral("adsl")) {
        return {{type, {QStringLiteral("protocol"), QStringLiteral("vpi"), QStringLiteral("vci")}}};
    }
    if (type == QStringLiteral("bluetooth")) {
        return QList<Section>{{type, {QStringLiteral("bdaddr"), QStringLiteral("type")}}} +
               gsmAndCdma();
    }
    if (type == QStringLiteral("vpn"))
        return {{type, {QStringLiteral("service-type"), QStringLiteral("data")}}};
    return {};
}

// A setting by its place and, when the profile has it, its canonical form.
void writeSetting(const NmProfileSettings& settings, const QString& section, const QString& key,
                  QByteArray& out) {
    const QByteArray place = (section + u'.' + key).toUtf8();
    out += QByteArray::number(place.size());
    out += ':';
    out += place;
    const auto found = settings.constFind(section);
    if (found == settings.cend() || !found->contains(key)) {
        out += '-';
        return;
    }
    out += '+';
    out += DbusCanonicalForm::of(found->value(key));
}

// The peers as NetworkManager gives them (aa{sv}): of each only its public key and endpoint,
// sorted, for the order of the peers does not change where they are. Peers of any other shape
// count whole.
void writePeers(const NmProfileSettings& settings, QByteArray& out) {
    const QVariant peers = settings.value(kWireguard).value(QStringLiteral("peers"));
    if (peers.userType() != qMetaTypeId<QDBusArgument>() ||
        peers.value<QDBusArgument>().currentSignature() != QStringLiteral("aa{sv}")) {
        writeSetting(settings, kWireguard, QStringLiteral("peers"), out);
        return;
    }
    QList<QVariantMap> list;
    peers.value<QDBusArgument>() >> list;
    QByteArrayList described;
    for (const QVariantMap& peer : list) {
        NmProfileSettings one{{kWireguard, peer}};
        QByteArray bytes;
        writeSetting(one, kWireguard, QStringLiteral("public-key"), bytes);
        writeSetting(one, kWireguard, QStringLiteral("endpoint"), bytes);
        described.push_back(std::move(bytes));
    }
    std::sort(described.begin(), described.end());
    out += "peers:";
    out += QByteArray::number(described.size());
    for (const QByteArray& peer : described) out += QByteArray::number(peer.size()) + ':' + peer;
}

}  // namespace

std::string NmDialIdentity::of(const NmProfileSettings& settings) {
    QByteArray form(kVersion);
    for (const char* key : {"uuid", "type", "interface-name"})
        writeSetting(settings, kConnection, QString::fromLatin1(key), form);
    const QString type = settings.value(kConnection).value(QStringLiteral("type")).toString();
    for (const Section& section : decidingSections(type)) {
        for (const QString& key : section.keys) writeSetting(settings, section.name, key, form);
    }
    if (type == kWireguard) writePeers(settings, form);
    return QCryptographicHash::hash(form, QCryptographicHash::Sha256).toHex().toStdString();
}

}  // namespace platform::linux_backend
