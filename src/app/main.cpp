// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QCoreApplication>
#include <QScreen>
#include <cstdio>

#include "app/guard_reports.h"
#include "app/program_end.h"
#include "desktop/command_line.h"
#include "desktop/desktop_notifier.h"
#include "record/event_log.h"
#include "desktop/single_instance.h"
#include "desktop/termination_signals.h"
#include "history/history_printout.h"
#include "platform/forms_runtime.h"
#include "platform/linux/logind_power.h"
#include "platform/linux/qt_cursor.h"
#include "platform/linux/qt_shell.h"
#include "platform/linux/remote_access_choice.h"
#include "shell/frm_main.h"
#include "shell/window_showing.h"

namespace {

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

int finish(const desktop::CommandLine::Exit& exit) {
    print(exit.status == 0 ? stdout : stderr, exit.text);
    return exit.status;
}

// A later start: the running instance shows its window, unless this start is an autostart that
// wants nothing shown. Nothing else happens here: no window, no snapshot, no file.
int handOver(int argc, char* argv[], desktop::SingleInstance& instance, bool startsMinimized) {
    if (startsMinimized) return 0;
    const QCoreApplication core(argc, argv);
    if (instance.askToShow()) return 0;
    print(stderr, QStringLiteral("dialsentry: Dialsentry è già in esecuzione ma non risponde: %1\n")
                      .arg(instance.errorText()));
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Dialsentry"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DIALSENTRY_VERSION));

    // Read before anything is made, so that --help and --version need no display.
    const desktop::CommandLine commandLine(desktop::CommandLine::argumentsOf(argc, argv));
    if (commandLine.exit()) return finish(*commandLine.exit());
    if (const auto count = commandLine.historyCount())
        return finish(history::historyPrintout(history::JournalHistory::system(), *count));

    desktop::SingleInstance instance;
    const desktop::SingleInstance::Claim claim = instance.claim();
    if (claim == desktop::SingleInstance::Claim::HeldByAnother) {
        return handOver(argc, argv, instance, commandLine.startsMinimized());
    }
    if (claim == desktop::SingleInstance::Claim::Unavailable) {
        // Better two guards than none: the run goes on.
        print(stderr, QStringLiteral("dialsentry: impossibile verificare se Dialsentry è già in "
                                     "esecuzione: %1\n")
                          .arg(instance.errorText()));
    }

    QApplication app(argc, argv);
    // Hidden behind the notification icon is not closed: only cmdExit or a close ends the run.
    QApplication::setQuitOnLastWindowClosed(false);
    desktop::TerminationSignals terminationSignals;
    if (claim == desktop::SingleInstance::Claim::Taken && !instance.listen()) {
        print(stderr, QStringLiteral("dialsentry: un secondo avvio non potrà mostrare questa "
                                     "finestra: %1\n")
                          .arg(instance.errorText()));
    }
    record::EventLog log;
    desktop::DesktopNotifier notifier;
    app::ProgramEnd end(log);

    const std::unique_ptr<platform::RemoteAccess> ras =
        platform::linux_backend::chooseRemoteAccess();
    platform::linux_backend::LogindPower power;
    platform::linux_backend::QtShell shell;
    platform::linux_backend::QtCursor cursor;
    platform::FormsRuntime runtime = platform::FormsRuntime::standard();
    runtime.endProgram = end.recordedBefore(runtime.endProgram);
    const frmMain::Backend backend{platform::linux_backend::remoteAccessName(*ras),
                                   platform::linux_backend::peersFolder(*ras)};
    frmMain form({*ras, power, shell, cursor, runtime, backend});
    end.watch(form, terminationSignals);
    const app::GuardReports reports(form.watch(), log, notifier,
                                    platform::linux_backend::remoteAccessName(*ras));
    QObject::connect(&instance, &desktop::SingleInstance::showRequested, &form,
                     [&form] { shell::bringToFront(form); });

    form.Form_Load();
    form.move(QApplication::primaryScreen()->geometry().center() - form.rect().center());
    shell::showAtStart(form, commandLine.startsMinimized());
    return QApplication::exec();
}
