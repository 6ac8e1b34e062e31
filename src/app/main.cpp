// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QCoreApplication>
#include <QScreen>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "desktop/descriptor_limit.h"
#include "desktop/desktop_notifier.h"
#include "desktop/display_opening.h"
#include "desktop/guard_notices.h"
#include "desktop/guard_reports.h"
#include "desktop/program_end.h"
#include "desktop/runtime_folder.h"
#include "desktop/session_bus_probe.h"
#include "desktop/single_instance.h"
#include "history/history_printout.h"
#include "platform/linux/bus_types.h"
#include "platform/linux/logind_power.h"
#include "platform/linux/qt_cursor.h"
#include "platform/linux/qt_shell.h"
#include "platform/linux/remote_access_choice.h"
#include "platform/linux/termination_signals.h"
#include "platform/standard_forms_runtime.h"
#include "record/event_log.h"
#include "service_choice.h"
#include "service_guard.h"
#include "text/command_line.h"
#include "text/language.h"
#include "text/service_error_text.h"
#include "window/frm_main.h"
#include "window/own_guard.h"
#include "window/window_showing.h"

namespace {

// Writes `text` whole; false when it could not. Its outside parts (paths, names) cannot break or
// forge a line: control characters other than the line ends show as '?'.
bool print(std::FILE* stream, const QString& text) {
    QString shown = text;
    for (QChar& character : shown) {
        if (character.category() == QChar::Other_Control && character != u'\n') character = u'?';
    }
    return std::fputs(shown.toLocal8Bit().constData(), stream) >= 0 && std::fflush(stream) == 0;
}

// --help and --version end with status 0 only when their text was written whole.
int finish(const desktop::CommandLine::Exit& exit) {
    std::FILE* stream = exit.status == 0 ? stdout : stderr;
    if (print(stream, exit.text)) return exit.status;
    const int error = errno;
    if (stream == stdout) {
        print(stderr, QCoreApplication::translate(
                          "main", "dialsentry: errore di scrittura sullo standard output: %1\n")
                          .arg(QString::fromLocal8Bit(std::strerror(error))));
    }
    return exit.status == 0 ? 1 : exit.status;
}

// A later start: the running instance shows its window, and a hidden start (an autostart) leaves
// it as it is. Either way nothing else happens here: no window, no snapshot, no file. A start
// that does not run says why, on stderr and in the record.
int handOver(desktop::SingleInstance& instance, bool startsMinimized) {
    record::EventLog log;
    if (startsMinimized && instance.runningAnswers()) {
        print(stderr, QCoreApplication::translate(
                          "main",
                          "dialsentry: Dialsentry è già in esecuzione: questo avvio "
                          "nascosto termina senza cambiare nulla\n"));
        log.notStarted(record::NotStartedCause::AlreadyRunning);
        return 0;
    }
    if (!startsMinimized && instance.askToShow()) return 0;
    print(stderr, QCoreApplication::translate(
                      "main", "dialsentry: Dialsentry è già in esecuzione ma non risponde: %1\n")
                      .arg(instance.errorText()));
    log.notStarted(record::NotStartedCause::NotResponding, instance.errorText());
    return 1;
}

// Qt's own parts (the notification-area icon, the platform theme) and the notifications reach the
// session bus by calls that wait for it, and while one waits, so does the guard. A bus, or a
// notification-area host on it, that does not answer at once is kept from Qt for the whole run;
// the guard then starts at once, without desktop notifications.
void keepSilentSessionBusFromQt() {
    const QByteArray address = desktop::SessionBusProbe::addressInUse();
    if (address.isEmpty()) return;
    const desktop::SessionBusProbe::Result asked = desktop::SessionBusProbe::ask(address);
    if (asked.outcome != desktop::SessionBusProbe::Outcome::Silent) return;
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    print(stderr, QCoreApplication::translate(
                      "main",
                      "dialsentry: %1: Dialsentry non lo usa in questa esecuzione e non "
                      "invia notifiche sul desktop\n")
                      .arg(asked.silence));
}

// A refused entry authorized from its notice joins the window's own list at once.
void offerAuthorizationByOwnGuard(desktop::GuardNotices& notices, guard::Watch& watch,
                                  record::EventLog& log) {
    notices.offerAuthorization([&notices, &watch, &log](const std::string& name) {
        const QString failure = watch.authorize(name);
        if (failure.isEmpty())
            log.authorized(QString::fromStdString(name), watch.authorizedFilePath());
        notices.authorized(name, failure);
    });
}

// As the service's view, the service is asked, and its answer told.
void offerAuthorizationByService(desktop::GuardNotices& notices, view::ServiceGuard& service) {
    notices.offerAuthorization([&notices, &service](const std::string& name) {
        bus::GuardClient::whenAnswered(
            service.client().authorize(QString::fromStdString(name)), &service,
            [&notices, name](const bus::GuardClient::Answer& answer) {
                notices.authorized(name, answer.failure(view::authorizationErrorText));
            });
    });
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Dialsentry"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DIALSENTRY_VERSION));
    desktop::Language language(desktop::Language::userPreferences());
    // Before any bus: the guard's own, the service's view, the notifications, Qt's.
    platform::linux_backend::BusTypes::prepare();

    // The command line, the single instance and the session bus are settled first, in the user's
    // language and with no display: --help, --version and --history need none.
    std::optional<desktop::CommandLine> commandLine;
    desktop::SingleInstance instance(desktop::RuntimeFolder::fromEnvironment());
    desktop::SingleInstance::Claim claim{};
    QString noDisplay;  // said in the user's language, which only a living application knows
    {
        const QCoreApplication settling(argc, argv);
        language.install();
        commandLine.emplace(desktop::CommandLine::argumentsOf(argc, argv));
        if (commandLine->exit()) return finish(*commandLine->exit());
        if (const auto count = commandLine->historyCount())
            return finish(history::historyPrintout(history::JournalHistory::system(), *count));

        desktop::DescriptorLimit::raise();

        claim = instance.claim();
        if (claim == desktop::SingleInstance::Claim::HeldByAnother) {
            return handOver(instance, commandLine->startsMinimized());
        }
        if (claim == desktop::SingleInstance::Claim::Unavailable) {
            // Better two guards than none: the run goes on.
            print(stderr, QCoreApplication::translate("main",
                                                      "dialsentry: impossibile verificare se "
                                                      "Dialsentry è già in esecuzione: %1\n")
                              .arg(instance.errorText()));
        }

        // Before anything of Qt's can reach the session bus.
        keepSilentSessionBusFromQt();
        noDisplay = desktop::DisplayOpening::failureText();
    }

    std::optional<QApplication> app;
    {
        const desktop::DisplayOpening opening(noDisplay, [&instance] { instance.release(); });
        app.emplace(argc, argv);
    }
    language.install();
    // Hidden behind the notification icon is not closed: only cmdExit or a close ends the run.
    QApplication::setQuitOnLastWindowClosed(false);
    desktop::TerminationSignals terminationSignals;
    if (claim == desktop::SingleInstance::Claim::Taken && !instance.listen()) {
        print(stderr,
              QCoreApplication::translate("main",
                                          "dialsentry: un secondo avvio non potrà mostrare questa "
                                          "finestra: %1\n")
                  .arg(instance.errorText()));
    }
    record::EventLog log;
    desktop::DesktopNotifier notifier;
    desktop::GuardNotices notices(notifier);
    app::ProgramEnd end(log, instance);

    platform::linux_backend::QtShell shell;
    platform::linux_backend::QtCursor cursor;
    platform::FormsRuntime runtime = platform::standardFormsRuntime();
    runtime.endProgram = end.before(runtime.endProgram);

    // The window shows the guard it is given, and runs until the program ends.
    const auto runWindow = [&](shell::GuardLink& guard, const frmMain::Backend& backend) {
        frmMain form({.guard = guard,
                      .shell = shell,
                      .cursor = cursor,
                      .runtime = runtime,
                      .backend = backend});
        end.watch(form, terminationSignals);
        QObject::connect(&instance, &desktop::SingleInstance::showRequested, &form,
                         [&form] { shell::bringToFront(form); });
        form.Form_Load();
        form.move(QApplication::primaryScreen()->geometry().center() - form.rect().center());
        shell::showAtStart(form, commandLine->startsMinimized());
        return QApplication::exec();
    };

    // The machine's guard service, when it runs, guards: the window is then its view, and no
    // Remote Access or power layer of the program's own is made. The service names its backend.
    if (view::ServiceChoice(QDBusConnection::systemBus()).serviceRuns()) {
        view::ServiceGuard service(QDBusConnection::systemBus(), notices);
        log.viewStarted();
        offerAuthorizationByService(notices, service);
        return runWindow(service, {});
    }
    const std::unique_ptr<platform::RemoteAccess> ras =
        platform::linux_backend::chooseRemoteAccess();
    platform::linux_backend::LogindPower power;
    shell::OwnGuard guard(*ras, power, runtime);
    const platform::RemoteAccessDescription backend = ras->description();
    const app::GuardReports reports(guard.watch(), log, notices, backend.name, runtime.now);
    offerAuthorizationByOwnGuard(notices, guard.watch(), log);
    return runWindow(guard, backend);
}
