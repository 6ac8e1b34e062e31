#include <QDir>
#include <QFileInfo>

#include "guard/authorized_file.h"
#include "guard/phonebook.h"
#include "shell/frm_main.h"

namespace {

QString fileIn(const QString& folder) {
    return folder + QLatin1Char('/') + QLatin1String(guard::kAuthorizedFileName);
}

}  // namespace

void frmMain::EnumTelf() {
    const std::vector<std::string> names = guard::readPhonebook(services_.ras);
    const QString besideProgram = fileIn(services_.runtime.appPath());
    const QString userData = fileIn(services_.runtime.userDataPath());
    // An installed program's folder is not the user's to write: the snapshot then lives in the
    // user's data folder, and the watch reads it from there for the whole run.
    authorizedFilePath_ =
        QFileInfo(services_.runtime.appPath()).isWritable() ? besideProgram : userData;

    if (names.empty()) {
        lblConn->setText(QStringLiteral("Non sono presenti connessioni di Accesso Remoto."));
        return;
    }

    QString failure = guard::writeAuthorizedFile(besideProgram, names);
    if (failure.isEmpty()) {
        authorizedFilePath_ = besideProgram;
    } else if (QDir().mkpath(services_.runtime.userDataPath()) &&
               guard::writeAuthorizedFile(userData, names).isEmpty()) {
        authorizedFilePath_ = userData;
    } else {
        services_.runtime.msgBox(
            QStringLiteral("Impossibile salvare le connessioni autorizzate in %1: %2")
                .arg(QDir::toNativeSeparators(besideProgram), failure));
    }

    for (const std::string& name : names) lstConn->addItem(QString::fromStdString(name));
}
