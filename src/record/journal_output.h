// SPDX-License-Identifier: MIT
#pragma once

#include "record/log_record.h"

namespace record {

// Writes a record to the systemd journal when one listens on its socket, with the message, the
// priority, SYSLOG_IDENTIFIER=dialsentry and every field; otherwise, or when the journal refuses
// it, as one line "<priority>message" to stderr. Control characters in the message are written
// as \uXXXX, so that an outside name can neither break the line nor forge another; the fields
// keep every value exactly.
void writeToJournalOrStderr(const LogRecord& record);

}  // namespace record
