// SPDX-License-Identifier: MIT
#include "guard/authorized_file.h"

#include <QCoreApplication>
#include <QSaveFile>

namespace guard {

QString writeAuthorizedFile(const QString& path, const std::vector<std::string>& names) {
    QByteArray content;
    // A first name that starts with a byte-order mark would lose it when read back: an empty
    // line, which names nothing, goes first.
    if (!names.empty() && names.front().starts_with("\xEF\xBB\xBF")) content.append("\r\n", 2);
    for (const std::string& name : names) {
        content.append(name.data(), static_cast<qsizetype>(name.size()));
        content.append("\r\n", 2);
    }
    // Unbuffered, so that a short write on a full disk is seen here: a buffered flush that
    // gets only part of its bytes out reports no error, and the cut file would be committed.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return file.errorString();
    if (file.write(content) != content.size()) {
        const QString reason =
            file.error() == QFileDevice::NoError
                ? QCoreApplication::translate("guard", "scrittura incompleta, disco pieno")
                : file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit()) return file.errorString();
    return {};
}

}  // namespace guard
