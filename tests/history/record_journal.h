// SPDX-License-Identifier: MIT
#pragma once

#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <ostream>

#include "support/journal_file.h"

namespace testsupport {

// 2023-11-14 22:13:20 UTC, in the journal's microseconds; the tests read times in UTC.
inline constexpr qint64 kSomeTime = 1'700'000'000'000'000;
inline constexpr qint64 kSecond = 1'000'000;

inline QByteArray userId(uid_t user) {
    return QByteArray::number(static_cast<qulonglong>(user));
}

// An entry as the journal keeps one of the program's: the identifier and the user it ran as,
// which the journal itself sets, then the record's own fields.
inline JournalFile::Fields programEvent(const JournalFile::Fields& fields,
                                        uid_t user = ::getuid()) {
    return JournalFile::Fields{{"SYSLOG_IDENTIFIER", "dialsentry"}, {"_UID", userId(user)}} +
           fields;
}

// The same for the system service, which runs as root.
inline JournalFile::Fields serviceEvent(const JournalFile::Fields& fields, uid_t user = 0) {
    return JournalFile::Fields{{"SYSLOG_IDENTIFIER", "dialsentryd"}, {"_UID", userId(user)}} +
           fields;
}

// Local time is UTC for the test: times read back can be written out.
inline void readTimesInUtc() {
    qputenv("TZ", "UTC");
    ::tzset();
}

}  // namespace testsupport

// Texts as text in a test's failure message.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
