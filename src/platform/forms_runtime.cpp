#include "platform/forms_runtime.h"

#include <QApplication>
#include <QMessageBox>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>

namespace platform {

FormsRuntime FormsRuntime::standard() {
    return FormsRuntime{
        .doEvents = [] { QCoreApplication::processEvents(); },
        .msgBox =
            [](const QString& prompt) {
                QMessageBox::information(QApplication::activeWindow(), QStringLiteral("Dialsentry"),
                                         prompt);
            },
        .appPath = [] { return QCoreApplication::applicationDirPath(); },
        .userDataPath =
            [] { return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation); },
        // At once: no further event, no destructor, no dialog; the system releases files,
        // the display connection and the notification icon with the process.
        .endProgram =
            [] {
                std::fflush(nullptr);
                std::_Exit(0);
            },
        .now = [] { return QDateTime::currentDateTime(); },
    };
}

}  // namespace platform
