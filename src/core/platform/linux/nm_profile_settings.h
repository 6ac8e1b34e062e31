// SPDX-License-Identifier: MIT
#pragma once

#include <QMap>
#include <QString>
#include <QVariantMap>

namespace platform::linux_backend {

// A NetworkManager profile's settings as GetSettings gives them (a{sa{sv}}): each section by its
// name. GetSettings never gives secrets.
using NmProfileSettings = QMap<QString, QVariantMap>;

}  // namespace platform::linux_backend
