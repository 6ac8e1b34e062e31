// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <vector>

#include "history/history_entry.h"

namespace ctl {

// What dialsentryctl prints of the service's properties (as GetAll gives them): for people, in
// their language, every outside text made printable; or as JSON for monitoring, with the bus's
// own keys and values, the same in every language.
QString statusText(const QVariantMap& properties);
QByteArray statusJson(const QVariantMap& properties);
// The authorized entries, and what each dials where the service tells it (AuthorizedDials).
QString listText(const QVariantMap& properties);
QByteArray listJson(const QVariantMap& properties);
QByteArray historyJson(const std::vector<history::HistoryEntry>& entries);

}  // namespace ctl
