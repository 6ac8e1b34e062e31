// SPDX-License-Identifier: MIT
#include "platform/linux/nm_readable_dial.h"

#include <QDBusArgument>
#include <QList>
#include <QStringList>
#include <string>

namespace platform::linux_backend {
namespace {

const QString kConnection = QStringLiteral("connection");
const QString kVia = QStringLiteral(" via ");

// A setting that is text; anything else reads as nothing.
QString textOf(const NmProfileSettings& settings, const QString& section, const QString& key) {
    const QVariant value = settings.value(section).value(key);
    return value.userType() == QMetaType::QString ? value.toString() : QString();
}

// A number, as NetworkManager gives vpi and vci (u); anything else reads as nothing.
QString numberOf(const NmProfileSettings& settings, const QString& section, const QString& key) {
    const QVariant value = settings.value(section).value(key);
    return value.userType() == QMetaType::UInt ? QString::number(value.toUInt()) : QString();
}

// A Bluetooth address as NetworkManager gives it (six bytes), or as text.
QString addressOf(const QVariant& value) {
    if (value.userType() == QMetaType::QString) return value.toString();
    if (value.userType() != QMetaType::QByteArray || value.toByteArray().size() != 6) return {};
    return QString::fromLatin1(value.toByteArray().toHex(':')).toUpper();
}

bool isHidden(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format ||
           category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
}

}  // namespace

std::string NmReadableDial::of(const NmProfileSettings& settings) {
    const QString type = textOf(settings, kConnection, QStringLiteral("type"));
    return readable(dialOf(settings, type)).toStdString();
}

QString NmReadableDial::dialOf(const NmProfileSettings& settings, const QString& type) {
    if (type == QStringLiteral("gsm") || type == QStringLiteral("cdma")) return modemDial(settings);
    if (type == QStringLiteral("pppoe")) return pppoeDial(settings);
    if (type == QStringLiteral("adsl")) return adslDial(settings);
    if (type == QStringLiteral("bluetooth")) return bluetoothDial(settings);
    if (type == QStringLiteral("vpn")) return vpnDial(settings);
    if (type == QStringLiteral("wireguard")) return wireguardDial(settings);
    return {};
}

// A gsm section's number and APN, else a cdma section's number.
QString NmReadableDial::modemDial(const NmProfileSettings& settings) {
    const QString gsm = QStringLiteral("gsm");
    const QString number = textOf(settings, gsm, QStringLiteral("number"));
    const QString apn = textOf(settings, gsm, QStringLiteral("apn"));
    if (!number.isEmpty() && !apn.isEmpty()) return number + QStringLiteral(" (APN ") + apn + u')';
    if (!number.isEmpty()) return number;
    if (!apn.isEmpty()) return QStringLiteral("APN ") + apn;
    return textOf(settings, QStringLiteral("cdma"), QStringLiteral("number"));
}

QString NmReadableDial::pppoeDial(const NmProfileSettings& settings) {
    const QString service = textOf(settings, QStringLiteral("pppoe"), QStringLiteral("service"));
    QString parent = textOf(settings, QStringLiteral("pppoe"), QStringLiteral("parent"));
    if (parent.isEmpty()) parent = textOf(settings, kConnection, QStringLiteral("interface-name"));
    if (parent.isEmpty()) return service;
    return (service.isEmpty() ? QStringLiteral("PPPoE") : service) + kVia + parent;
}

QString NmReadableDial::adslDial(const NmProfileSettings& settings) {
    const QString adsl = QStringLiteral("adsl");
    const QString protocol = textOf(settings, adsl, QStringLiteral("protocol"));
    const QString vpi = numberOf(settings, adsl, QStringLiteral("vpi"));
    const QString vci = numberOf(settings, adsl, QStringLiteral("vci"));
    if (vpi.isEmpty() || vci.isEmpty()) return protocol;
    return (protocol.isEmpty() ? QString() : protocol + u' ') + vpi + u'/' + vci;
}

// A dial-up profile dials through the phone at that address; a network one reaches the address.
QString NmReadableDial::bluetoothDial(const NmProfileSettings& settings) {
    const QString address =
        addressOf(settings.value(QStringLiteral("bluetooth")).value(QStringLiteral("bdaddr")));
    const QString modem = modemDial(settings);
    if (modem.isEmpty()) return address;
    return address.isEmpty() ? modem : modem + kVia + address;
}

// The plug-ins name their far end differently; data is a{ss}.
QString NmReadableDial::vpnDial(const NmProfileSettings& settings) {
    const QVariant data = settings.value(QStringLiteral("vpn")).value(QStringLiteral("data"));
    if (data.userType() != qMetaTypeId<QDBusArgument>() ||
        data.value<QDBusArgument>().currentSignature() != QStringLiteral("a{ss}"))
        return {};
    QMap<QString, QString> entries;
    data.value<QDBusArgument>() >> entries;
    for (const char* key : {"gateway", "remote", "IPSec gateway", "address", "host", "server"}) {
        const QString value = entries.value(QString::fromLatin1(key));
        if (!value.isEmpty()) return value;
    }
    return {};
}

QString NmReadableDial::wireguardDial(const NmProfileSettings& settings) {
    const QVariant peers =
        settings.value(QStringLiteral("wireguard")).value(QStringLiteral("peers"));
    if (peers.userType() != qMetaTypeId<QDBusArgument>() ||
        peers.value<QDBusArgument>().currentSignature() != QStringLiteral("aa{sv}"))
        return {};
    QList<QVariantMap> list;
    peers.value<QDBusArgument>() >> list;
    QStringList endpoints;
    for (const QVariantMap& peer : list) {
        const QVariant endpoint = peer.value(QStringLiteral("endpoint"));
        if (endpoint.userType() == QMetaType::QString && !endpoint.toString().isEmpty())
            endpoints << endpoint.toString();
        if (endpoints.join(QStringLiteral(", ")).size() > kMaxLength) break;
    }
    return endpoints.join(QStringLiteral(", "));
}

// Counted and cut in whole characters, so a character beyond the first plane is never split.
QString NmReadableDial::readable(const QString& text) {
    std::u32string characters;
    for (const uint c : text.toUcs4())
        characters.push_back(isHidden(c) ? char32_t{QChar::ReplacementCharacter} : char32_t{c});
    if (characters.size() > std::size_t{kMaxLength}) {
        characters.resize(std::size_t{kMaxLength} - 1);
        characters.push_back(U'\u2026');
    }
    return QString::fromUcs4(characters.data(), static_cast<qsizetype>(characters.size()));
}

}  // namespace platform::linux_backend
