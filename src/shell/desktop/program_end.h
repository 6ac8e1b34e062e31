// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <functional>

#include "desktop/single_instance.h"
#include "platform/linux/termination_signals.h"
#include "record/event_log.h"

class frmMain;

namespace app {

// The end of the run. The program ends at once, with no destructor run, so what must not outlive
// it is done here first: the end is recorded, with what ended it (the exit button, or "Esci" on
// the icon, which is the same; a close of the window; a signal), and the single instance's lock
// and socket are let go, so that the next start finds neither. A signal ends the program as the
// exit button does.
class ProgramEnd final : public QObject {
    Q_OBJECT
  public:
    ProgramEnd(record::EventLog& log, desktop::SingleInstance& instance);

    // `endProgram`, preceded by the record of the end and the release of the single instance; for
    // the forms runtime.
    std::function<void()> before(std::function<void()> endProgram);
    // From now on a close of `form` is recorded as such, and each signal `caught` ends the program.
    void watch(frmMain& form, desktop::TerminationSignals& caught);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    record::EventLog& log_;
    desktop::SingleInstance& instance_;
    record::EndCause cause_ = record::EndCause::ExitButton;
    QString signalName_;
};

}  // namespace app
