#include <QApplication>
#include <QScreen>

#include "platform/forms_runtime.h"
#include "platform/linux/logind_power.h"
#include "platform/linux/ppp_remote_access.h"
#include "platform/linux/qt_cursor.h"
#include "platform/linux/qt_shell.h"
#include "shell/frm_main.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QApplication::setApplicationName(QStringLiteral("Dialsentry"));
    // Hidden behind the notification icon is not closed: only cmdExit or a close ends the run.
    QApplication::setQuitOnLastWindowClosed(false);

    platform::PppRemoteAccess ras;
    platform::LogindPower power;
    platform::QtShell shell;
    platform::QtCursor cursor;
    frmMain form({ras, power, shell, cursor, platform::FormsRuntime::standard()});

    form.Form_Load();
    form.move(QApplication::primaryScreen()->geometry().center() - form.rect().center());
    form.show();
    return QApplication::exec();
}
