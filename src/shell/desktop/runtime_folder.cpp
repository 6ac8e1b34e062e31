// SPDX-License-Identifier: MIT
#include "desktop/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace desktop {
namespace {

constexpr mode_t kOthersAccess = S_IRWXG | S_IRWXO;

QString quoted(const QString& path) {
    return QStringLiteral("«%1»").arg(path);
}

}  // namespace

RuntimeFolder RuntimeFolder::fromEnvironment() {
    return RuntimeFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"));
}

RuntimeFolder::RuntimeFolder(const QString& variable) {
    if (variable.isEmpty()) {
        problem_ = QCoreApplication::translate("desktop", "XDG_RUNTIME_DIR non è impostata");
        return;
    }
    if (!QDir::isAbsolutePath(variable)) {
        problem_ =
            QCoreApplication::translate("desktop", "XDG_RUNTIME_DIR non è un percorso assoluto: %1")
                .arg(quoted(variable));
        return;
    }
    // The checks and every later use go to the same folder, whatever a link on the way may
    // later be turned into.
    const QString folder = QFileInfo(variable).canonicalFilePath();
    struct stat status {};
    if (folder.isEmpty() || ::stat(QFile::encodeName(folder).constData(), &status) != 0) {
        problem_ = QCoreApplication::translate("desktop", "la cartella di esecuzione %1 non esiste")
                       .arg(quoted(variable));
    } else if (!S_ISDIR(status.st_mode)) {
        problem_ =
            QCoreApplication::translate("desktop", "%1 non è una cartella").arg(quoted(variable));
    } else if (status.st_uid != ::geteuid()) {
        problem_ = QCoreApplication::translate(
                       "desktop", "la cartella di esecuzione %1 non appartiene all'utente")
                       .arg(quoted(variable));
    } else if ((status.st_mode & kOthersAccess) != 0) {
        problem_ =
            QCoreApplication::translate("desktop",
                                        "la cartella di esecuzione %1 è aperta ad altri utenti "
                                        "(permessi %2 invece di 0700)")
                .arg(quoted(variable),
                     QStringLiteral("%1").arg(status.st_mode & 07777, 4, 8, QLatin1Char('0')));
    } else {
        path_ = folder;
    }
}

}  // namespace desktop
