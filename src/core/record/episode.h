// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

namespace record {

// A trouble that lasts: a run of checks that fail the same way is one episode. It is told when it
// starts, when it changes (the trouble of a check differs from the episode's), when it ends (a
// check without trouble), and at most every kRemindEvery while it lasts; every other check of
// the episode is quiet.
class Episode {
  public:
    enum class Step { Quiet, Started, Changed, Reminder, Ended };

    static constexpr qint64 kRemindEverySecs = 10 * 60;

    // The trouble of one check, as a key that is equal for checks that fail the same way; empty
    // for a check without trouble. The clock is read only while there is trouble.
    Step observe(const QString& trouble, const std::function<QDateTime()>& now);

    // The checks of the episode so far, and of the last one that ended (by a change too).
    int attempts() const { return attempts_; }
    int endedAttempts() const { return endedAttempts_; }

  private:
    QString trouble_;
    int attempts_ = 0;
    int endedAttempts_ = 0;
    QDateTime toldAt_;
};

}  // namespace record
