// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <functional>

#include "record/log_record.h"

namespace record {

// Writes a record to the systemd journal when one listens on its socket, with the message, the
// priority, SYSLOG_IDENTIFIER=`identifier` and every field; otherwise, or when the journal
// refuses it, as one line "<priority>message" to stderr. Control characters in the message are
// written as \uXXXX, so that an outside name can neither break the line nor forge another; the
// fields keep every value exactly.
void writeToJournalOrStderr(const LogRecord& record, const QByteArray& identifier);

// The same, as a writer for the program ("dialsentry") or the service ("dialsentryd").
inline std::function<void(const LogRecord&)> journalOrStderr(QByteArray identifier) {
    return [identifier](const LogRecord& record) { writeToJournalOrStderr(record, identifier); };
}

}  // namespace record
