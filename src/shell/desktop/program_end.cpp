// SPDX-License-Identifier: MIT
#include "desktop/program_end.h"

#include <QEvent>

#include "window/frm_main.h"

namespace app {

ProgramEnd::ProgramEnd(record::EventLog& log, desktop::SingleInstance& instance)
    : log_(log), instance_(instance) {}

std::function<void()> ProgramEnd::before(std::function<void()> endProgram) {
    return [this, endProgram = std::move(endProgram)] {
        log_.ended(cause_, signalName_);
        instance_.release();
        endProgram();
    };
}

void ProgramEnd::watch(frmMain& form, desktop::TerminationSignals& caught) {
    // Seen before the form's own close handling, which ends the program.
    form.installEventFilter(this);
    connect(&caught, &desktop::TerminationSignals::received, &form, [this, &form](int signal) {
        cause_ = record::EndCause::Signal;
        signalName_ = desktop::TerminationSignals::name(signal);
        form.cmdExit_Click();
    });
}

bool ProgramEnd::eventFilter(QObject* /*watched*/, QEvent* event) {
    if (event->type() == QEvent::Close) cause_ = record::EndCause::WindowClosed;
    return false;
}

}  // namespace app
