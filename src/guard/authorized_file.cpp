// SPDX-License-Identifier: MIT
#include "guard/authorized_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

namespace guard {
namespace {

QString saveWhole(const QString& path, const QByteArray& content) {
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

}  // namespace

QString writeAuthorizedFile(const QString& path, const std::vector<std::string>& names) {
    QByteArray content;
    for (const std::string& name : names) {
        content.append(name.data(), static_cast<qsizetype>(name.size()));
        content.append("\r\n", 2);
    }
    return saveWhole(path, content);
}

bool canBeAListLine(std::string_view name) {
    return !name.empty() && name.size() <= kLongestAddedName &&
           name.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

QString appendToAuthorizedFile(const QString& path, const std::string& name) {
    QFile file(path);
    QByteArray content;
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) return file.errorString();
        content = file.readAll();
        if (file.error() != QFileDevice::NoError) return file.errorString();
        file.close();
    }
    const QByteArray line(name.data(), static_cast<qsizetype>(name.size()));
    for (QByteArray listed : content.split('\n')) {
        if (listed.endsWith('\r')) listed.chop(1);
        if (listed == line) return {};
    }
    if (!content.isEmpty() && !content.endsWith('\n')) content.append("\r\n", 2);
    content.append(line);
    content.append("\r\n", 2);
    return saveWhole(path, content);
}

}  // namespace guard
