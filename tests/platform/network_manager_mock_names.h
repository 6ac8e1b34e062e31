// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The names of python3-dbusmock's NetworkManager as the tests and benchmarks drive it: its
// template, its control interface and methods, the device they add, and the methods of
// NetworkManager that only a test calls. NetworkManager's names that the program itself uses are
// in platform/linux/nm_dbus_names.h. The shell tests read both files
// (support/network_manager_names.sh), so keep each name a QStringLiteral of its own.
namespace nm_mock {

inline const QString kTemplate = QStringLiteral("networkmanager");
inline const QString kMockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
inline const QString kDevice = QStringLiteral("eth0");
inline const QString kDevicePath = QStringLiteral("/org/freedesktop/NetworkManager/Devices/eth0");

// The mock's control methods.
inline const QString kAddEthernetDevice = QStringLiteral("AddEthernetDevice");
inline const QString kRemoveActiveConnection = QStringLiteral("RemoveActiveConnection");
inline const QString kSetProperty = QStringLiteral("SetProperty");
inline const QString kAddMethod = QStringLiteral("AddMethod");
inline const QString kGetMethodCalls = QStringLiteral("GetMethodCalls");
inline const QString kClearCalls = QStringLiteral("ClearCalls");
inline const QString kReset = QStringLiteral("Reset");
inline const QString kResetPath = QStringLiteral("/org/freedesktop");

// NetworkManager's methods that the tests call in the place of a user or a settings editor.
inline const QString kAddConnection = QStringLiteral("AddConnection");
inline const QString kActivateConnection = QStringLiteral("ActivateConnection");
inline const QString kUpdate = QStringLiteral("Update");
inline const QString kUpdateUnsaved = QStringLiteral("UpdateUnsaved");

}  // namespace nm_mock
