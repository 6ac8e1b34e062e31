// SPDX-License-Identifier: MIT
#include "platform/standard_forms_runtime.h"

#include <QApplication>
#include <QMessageBox>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

// Its text is shown as written, never as markup: a prompt may carry a path or a name.
QMessageBox* informationBox(const QString& prompt) {
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Dialsentry"), prompt,
                                QMessageBox::Ok, QApplication::activeWindow());
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

}  // namespace

FormsRuntime standardFormsRuntime() {
    return FormsRuntime{
        .doEvents = [] { QCoreApplication::processEvents(); },
        .msgBox = [](const QString& prompt) { informationBox(prompt)->exec(); },
        .notice =
            [](const QString& prompt) {
                QMessageBox* box = informationBox(prompt);
                box->setModal(false);
                box->show();
            },
        .appPath = [] { return QCoreApplication::applicationDirPath(); },
        .userDataPath =
            [] { return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation); },
        // At once: no further event, no destructor, no dialog; the system releases files,
        // the display connection and the notification icon with the process. What the system
        // leaves behind, the single instance's lock file and socket, the program's end
        // (app::ProgramEnd) removes before it calls this.
        .endProgram =
            [] {
                std::fflush(nullptr);
                std::_Exit(0);
            },
        .now = [] { return QDateTime::currentDateTime(); },
    };
}

}  // namespace platform
