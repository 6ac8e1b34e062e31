// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// ModemManager's D-Bus names as this program uses them, in one place.
namespace platform::linux_backend::mm {

inline const QString kService = QStringLiteral("org.freedesktop.ModemManager1");
inline const QString kManagerPath = QStringLiteral("/org/freedesktop/ModemManager1");
inline const QString kObjectManagerInterface = QStringLiteral("org.freedesktop.DBus.ObjectManager");
inline const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
inline const QString kModemInterface = QStringLiteral("org.freedesktop.ModemManager1.Modem");
inline const QString kVoiceInterface = QStringLiteral("org.freedesktop.ModemManager1.Modem.Voice");
inline const QString kMessagingInterface =
    QStringLiteral("org.freedesktop.ModemManager1.Modem.Messaging");
inline const QString kUssdInterface =
    QStringLiteral("org.freedesktop.ModemManager1.Modem.Modem3gpp.Ussd");
inline const QString kBearerInterface = QStringLiteral("org.freedesktop.ModemManager1.Bearer");
inline const QString kCallInterface = QStringLiteral("org.freedesktop.ModemManager1.Call");
inline const QString kSmsInterface = QStringLiteral("org.freedesktop.ModemManager1.Sms");

// Methods and signals.
inline const QString kGetManagedObjects = QStringLiteral("GetManagedObjects");
inline const QString kGetAll = QStringLiteral("GetAll");
inline const QString kInterfacesAdded = QStringLiteral("InterfacesAdded");
inline const QString kInterfacesRemoved = QStringLiteral("InterfacesRemoved");
inline const QString kPropertiesChanged = QStringLiteral("PropertiesChanged");
inline const QString kCallAdded = QStringLiteral("CallAdded");
inline const QString kCallDeleted = QStringLiteral("CallDeleted");
inline const QString kAdded = QStringLiteral("Added");
inline const QString kDeleted = QStringLiteral("Deleted");
inline const QString kDisconnect = QStringLiteral("Disconnect");
inline const QString kHangup = QStringLiteral("Hangup");
inline const QString kDelete = QStringLiteral("Delete");
inline const QString kCancel = QStringLiteral("Cancel");

// Values of MMCallDirection, MMCallState, MMSmsPduType, MMSmsState and MMModem3gppUssdSessionState.
inline constexpr int kCallIncoming = 1;
inline constexpr int kCallTerminated = 7;
// The messages a modem received; every other one, of whatever type, is one to send.
inline constexpr unsigned kSmsDeliver = 1;
inline constexpr unsigned kSmsStatusReport = 3;
inline constexpr unsigned kSmsCdmaDeliver = 4;
inline constexpr unsigned kSmsUnknownState = 0;
inline constexpr unsigned kSmsStored = 1;
inline constexpr unsigned kSmsSending = 4;
inline constexpr unsigned kSmsSent = 5;
inline constexpr unsigned kUssdActive = 2;
inline constexpr unsigned kUssdUserResponse = 3;

// The name of a USSD session: ModemManager does not publish the code that opened it.
inline constexpr char kUssdName[] = "USSD";

}  // namespace platform::linux_backend::mm
