// SPDX-License-Identifier: MIT
#pragma once

#include "history/journal_history.h"
#include "text/command_line.h"

namespace history {

// `dialsentry --history N`: the last N events as a table for the terminal, oldest first, and
// status 0; with no event, a line that says so, and status 0. Without a journal to read, or
// when it cannot be read, the reason on stderr and status 1.
desktop::CommandLine::Exit historyPrintout(const JournalHistory& journal, int count);

// The table alone: a heading, then one line an event, in columns.
QString historyTable(const std::vector<HistoryEntry>& entries);

}  // namespace history
