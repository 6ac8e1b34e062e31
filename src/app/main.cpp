#include <QApplication>
#include <QScreen>

#include "platform/forms_runtime.h"
#include "platform/linux/logind_power.h"
#include "platform/linux/qt_cursor.h"
#include "platform/linux/qt_shell.h"
#include "platform/linux/remote_access_choice.h"
#include "shell/frm_main.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QApplication::setApplicationName(QStringLiteral("Dialsentry"));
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
    form.show();
    return QApplication::exec();
}
