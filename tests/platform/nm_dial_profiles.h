// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QDBusObjectPath>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include "platform/network_manager_mock.h"

// Profiles of every Remote Access type as a settings editor makes them, each with what decides
// its far end, a secret or two, and settings that decide nothing about it.
namespace nm_profiles {

using Settings = NetworkManagerMock::Settings;
using StringMap = QMap<QString, QString>;
using Peers = QList<QVariantMap>;

inline QVariantMap peer(const QString& publicKey, const QString& endpoint) {
    return {{QStringLiteral("public-key"), publicKey},
            {QStringLiteral("endpoint"), endpoint},
            {QStringLiteral("allowed-ips"), QStringList{QStringLiteral("0.0.0.0/0")}},
            {QStringLiteral("preshared-key"), QStringLiteral("cHJlc2hhcmVk")},
            {QStringLiteral("persistent-keepalive"), QVariant::fromValue(quint32{25})}};
}

inline QVariant variant(const StringMap& map) {
    return QVariant::fromValue(map);
}
inline QVariant variant(const Peers& peers) {
    return QVariant::fromValue(peers);
}

inline StringMap openvpnData(const QString& remote) {
    return {{QStringLiteral("remote"), remote},
            {QStringLiteral("port"), QStringLiteral("1194")},
            {QStringLiteral("connection-type"), QStringLiteral("password")}};
}

inline const QByteArray kPhoneAddress = QByteArray::fromHex("0011223344AA");

// The sections of a profile of that type beyond its connection section.
inline Settings typeSections(const QString& type) {
    const QString gsm = QStringLiteral("gsm");
    if (type == gsm) {
        return {{gsm,
                 {{QStringLiteral("number"), QStringLiteral("*99#")},
                  {QStringLiteral("apn"), QStringLiteral("web.example")},
                  {QStringLiteral("username"), QStringLiteral("web")},
                  {QStringLiteral("password"), QStringLiteral("segreta")},
                  {QStringLiteral("network-id"), QStringLiteral("22210")},
                  {QStringLiteral("sim-id"), QStringLiteral("8939100000000000001")},
                  {QStringLiteral("device-id"), QStringLiteral("modem-1")},
                  {QStringLiteral("mtu"), QVariant::fromValue(quint32{1500})}}}};
    }
    if (type == QStringLiteral("cdma")) {
        return {{type,
                 {{QStringLiteral("number"), QStringLiteral("#777")},
                  {QStringLiteral("username"), QStringLiteral("abbonato")},
                  {QStringLiteral("password"), QStringLiteral("segreta")}}}};
    }
    if (type == QStringLiteral("pppoe")) {
        return {{type,
                 {{QStringLiteral("service"), QStringLiteral("isp")},
                  {QStringLiteral("parent"), QStringLiteral("eth0")},
                  {QStringLiteral("username"), QStringLiteral("abbonato")},
                  {QStringLiteral("password"), QStringLiteral("segreta")}}}};
    }
    if (type == QStringLiteral("adsl")) {
        return {{type,
                 {{QStringLiteral("protocol"), QStringLiteral("pppoa")},
                  {QStringLiteral("vpi"), QVariant::fromValue(quint32{8})},
                  {QStringLiteral("vci"), QVariant::fromValue(quint32{35})},
                  {QStringLiteral("password"), QStringLiteral("segreta")}}}};
    }
    if (type == QStringLiteral("bluetooth")) {
        return {{type,
                 {{QStringLiteral("bdaddr"), kPhoneAddress},
                  {QStringLiteral("type"), QStringLiteral("dun")}}},
                {gsm,
                 {{QStringLiteral("number"), QStringLiteral("*99#")},
                  {QStringLiteral("apn"), QStringLiteral("web.example")}}}};
    }
    if (type == QStringLiteral("vpn")) {
        return {{type,
                 {{QStringLiteral("service-type"),
                   QStringLiteral("org.freedesktop.NetworkManager.openvpn")},
                  {QStringLiteral("data"), variant(openvpnData(QStringLiteral("vpn.example.com")))},
                  {QStringLiteral("user-name"), QStringLiteral("utente")}}}};
    }
    if (type == QStringLiteral("wireguard")) {
        return {{type,
                 {{QStringLiteral("private-key"), QStringLiteral("cHJpdmF0ZQ==")},
                  {QStringLiteral("listen-port"), QVariant::fromValue(quint32{51820})},
                  {QStringLiteral("peers"),
                   variant(Peers{peer(QStringLiteral("cGVlcg=="),
                                      QStringLiteral("wg.example.com:51820"))})}}}};
    }
    return {};
}

// A whole profile of that type: its connection section, with settings the service changes by
// itself (timestamp) and the user's own (autoconnect), its type's sections, and an address section.
inline Settings profile(const QString& type, const QString& id, const QString& uuid) {
    Settings settings = typeSections(type);
    settings[QStringLiteral("connection")] = {
        {QStringLiteral("id"), id},
        {QStringLiteral("type"), type},
        {QStringLiteral("uuid"), uuid},
        {QStringLiteral("interface-name"), QStringLiteral("ttyUSB0")},
        {QStringLiteral("autoconnect"), false},
        {QStringLiteral("timestamp"), QVariant::fromValue(quint64{1767225600})}};
    settings[QStringLiteral("ipv4")] = {{QStringLiteral("method"), QStringLiteral("auto")}};
    return settings;
}

// One setting, as Settings.Connection.Update is given it to change only that.
inline Settings setting(const QString& section, const QString& key, const QVariant& value) {
    return {{section, {{key, value}}}};
}

}  // namespace nm_profiles
