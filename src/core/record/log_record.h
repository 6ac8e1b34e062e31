// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

namespace record {

// One event of the record: its priority, its message for people and its fields for queries.
struct LogRecord {
    // Syslog levels, as the journal and the "<N>" prefix of a line understand them.
    static constexpr int kError = 3;
    static constexpr int kWarning = 4;
    static constexpr int kNotice = 5;
    static constexpr int kInformation = 6;

    int priority = kInformation;
    QString message;
    // Field names (upper case, digits and underscores) and their values, in order; a name comes
    // once for each value it has.
    QList<std::pair<QByteArray, QString>> fields;
};

}  // namespace record
