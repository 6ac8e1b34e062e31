// SPDX-License-Identifier: MIT
#include "guard/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>

namespace guard {
namespace {

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The file a link in place leads to, when links are followed.
QString placeOf(const QString& path, LinkInPlace link) {
    const QFileInfo info(path);
    return link == LinkInPlace::Followed && info.isSymLink() ? info.symLinkTarget() : path;
}

// A new file beside `name` in `folder`, open for writing; its name in `temporary`.
int createTemporary(int folder, const QByteArray& name, mode_t mode, QByteArray& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary =
            '.' + name + '.' + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        const int fd = ::openat(folder, temporary.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Empty, or why the bytes did not all reach the disk.
QString writeWhole(int fd, const QByteArray& content) {
    qsizetype written = 0;
    while (written < content.size()) {
        const ssize_t got = ::write(fd, content.constData() + written,
                                    static_cast<std::size_t>(content.size() - written));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return systemError(errno);
        if (got == 0)
            return QCoreApplication::translate("guard", "scrittura incompleta, disco pieno");
        written += got;
    }
    return ::fsync(fd) == 0 ? QString() : systemError(errno);
}

}  // namespace

QString replaceFile(const QString& path, const QByteArray& content, LinkInPlace link,
                    mode_t newFileMode) {
    const QFileInfo place(placeOf(path, link));
    const QByteArray name = QFile::encodeName(place.fileName());
    const int folder = ::open(QFile::encodeName(place.absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return systemError(errno);
    QByteArray temporary;
    const int fd = createTemporary(folder, name, newFileMode, temporary);
    if (fd < 0) {
        const int error = errno;
        ::close(folder);
        return systemError(error);
    }
    struct stat existing {};
    if (::fstatat(folder, name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(existing.st_mode))
        ::fchmod(fd, existing.st_mode & 07777);
    QString failure = writeWhole(fd, content);
    if (::close(fd) != 0 && failure.isEmpty()) failure = systemError(errno);
    if (failure.isEmpty() &&
        ::renameat(folder, temporary.constData(), folder, name.constData()) != 0)
        failure = systemError(errno);
    if (!failure.isEmpty()) ::unlinkat(folder, temporary.constData(), 0);
    ::close(folder);
    return failure;
}

}  // namespace guard
