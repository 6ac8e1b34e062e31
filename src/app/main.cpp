#include <QApplication>
#include <QScreen>
#include <cstdio>

#include "desktop/command_line.h"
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

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Dialsentry"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DIALSENTRY_VERSION));

    // Read before anything is made, so that --help and --version need no display.
    const desktop::CommandLine commandLine(desktop::CommandLine::argumentsOf(argc, argv));
    if (commandLine.exit()) return finish(*commandLine.exit());

    QApplication app(argc, argv);
    // Hidden behind the notification icon is not closed: only cmdExit or a close ends the run.
    QApplication::setQuitOnLastWindowClosed(false);

    const std::unique_ptr<platform::RemoteAccess> ras =
        platform::linux_backend::chooseRemoteAccess();
    platform::linux_backend::LogindPower power;
    platform::linux_backend::QtShell shell;
    platform::linux_backend::QtCursor cursor;
    frmMain form({*ras, power, shell, cursor, platform::FormsRuntime::standard()});

    form.Form_Load();
    form.move(QApplication::primaryScreen()->geometry().center() - form.rect().center());
    shell::showAtStart(form, commandLine.startsMinimized());
    return QApplication::exec();
}
