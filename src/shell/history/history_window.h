// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

#include "history/journal_history.h"

class QLabel;
class QTreeWidget;

namespace history {

// "Cronologia": a small window that lists the last events of the record, newest first, with
// their time, what happened, the connections and the reason; the record's own sentence is the
// hover text of each line. It says plainly when there is no journal to read. It follows the
// desktop's theme, as an ordinary window does, so that a high-contrast theme reaches it.
class HistoryWindow : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kEvents = 100;

    explicit HistoryWindow(JournalHistory journal, QWidget* parent = nullptr);

    // Reads the journal again.
    void reload();

    QLabel* summary() const { return summary_; }
    QTreeWidget* events() const { return events_; }

  private:
    JournalHistory journal_;
    QLabel* summary_;
    QTreeWidget* events_;
};

}  // namespace history
