// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <functional>

#include "record/event_log.h"
#include "desktop/termination_signals.h"

class frmMain;

namespace app {

// The end of the run, recorded just before the program ends, with what ended it: the exit button
// (or "Esci" on the icon, which is the same), a close of the window, or a signal. A signal ends
// the program as the exit button does.
class ProgramEnd final : public QObject {
    Q_OBJECT
  public:
    explicit ProgramEnd(record::EventLog& log);

    // `endProgram`, preceded by the record of the end; for the forms runtime.
    std::function<void()> recordedBefore(std::function<void()> endProgram);
    // From now on a close of `form` is recorded as such, and each signal `caught` ends the program.
    void watch(frmMain& form, desktop::TerminationSignals& caught);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    record::EventLog& log_;
    record::EndCause cause_ = record::EndCause::ExitButton;
    QString signalName_;
};

}  // namespace app
