// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// NetworkManager's D-Bus names as this program uses them, in one place.
namespace platform::linux_backend::nm {

inline const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
inline const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
inline const QString kManagerInterface = QStringLiteral("org.freedesktop.NetworkManager");
inline const QString kSettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
inline const QString kSettingsInterface = QStringLiteral("org.freedesktop.NetworkManager.Settings");
inline const QString kProfileInterface =
    QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
inline const QString kActiveInterface =
    QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
inline const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Methods and signals.
inline const QString kListConnections = QStringLiteral("ListConnections");
inline const QString kGetSettings = QStringLiteral("GetSettings");
inline const QString kDeactivateConnection = QStringLiteral("DeactivateConnection");
inline const QString kPropertiesChanged = QStringLiteral("PropertiesChanged");
inline const QString kNewConnection = QStringLiteral("NewConnection");
inline const QString kConnectionRemoved = QStringLiteral("ConnectionRemoved");
inline const QString kUpdated = QStringLiteral("Updated");

// Properties of the manager and of an active connection.
inline const QString kActiveConnections = QStringLiteral("ActiveConnections");
inline const QString kId = QStringLiteral("Id");
inline const QString kType = QStringLiteral("Type");
inline const QString kUuid = QStringLiteral("Uuid");
inline const QString kConnection = QStringLiteral("Connection");

// Errors.
inline const QString kNoReply = QStringLiteral("org.freedesktop.DBus.Error.NoReply");
inline const QString kTimeout = QStringLiteral("org.freedesktop.DBus.Error.Timeout");
inline const QString kUnknownObject = QStringLiteral("org.freedesktop.DBus.Error.UnknownObject");
inline const QString kConnectionNotActive =
    QStringLiteral("org.freedesktop.NetworkManager.ConnectionNotActive");
inline const QString kUnknownConnection =
    QStringLiteral("org.freedesktop.NetworkManager.UnknownConnection");

}  // namespace platform::linux_backend::nm
