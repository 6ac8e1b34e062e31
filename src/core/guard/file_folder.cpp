// SPDX-License-Identifier: MIT
#include "guard/file_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace guard {
namespace {

bool insideUsrTree(const QString& canonicalFolder) {
    return canonicalFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts)
        .contains(QStringLiteral("usr"));
}

}  // namespace

bool isPrivateProgramFolder(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || insideUsrTree(canonical)) return false;
    const QByteArray path = QFile::encodeName(canonical);
    struct stat status {};
    if (::stat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
    const bool ownedByUs = status.st_uid == ::geteuid() || status.st_uid == 0;
    const bool othersMayWrite = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return ownedByUs && !othersMayWrite &&
           ::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) == 0;
}

bool makeUserDataFolder(const QString& folder) {
    const QFileInfo info(folder);
    if (info.isDir()) return true;
    if (!QDir().mkpath(info.absolutePath())) return false;
    return ::mkdir(QFile::encodeName(folder).constData(), 0700) == 0 || QFileInfo(folder).isDir();
}

}  // namespace guard
