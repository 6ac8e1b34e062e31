// SPDX-License-Identifier: MIT
#include "guard/authorized_file.h"

#include <fcntl.h>

#include <QFile>

namespace guard {
namespace {

// The file's bytes, read through a link in its place only where links are followed; none for a
// file that does not exist.
QString readWhole(const QString& path, LinkInPlace link, QByteArray& content) {
    const int flags = O_RDONLY | O_CLOEXEC | (link == LinkInPlace::Replaced ? O_NOFOLLOW : 0);
    const int descriptor = ::open(QFile::encodeName(path).constData(), flags);
    if (descriptor < 0)
        return errno == ENOENT ? QString() : QString::fromLocal8Bit(strerror(errno));
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return file.errorString();
    }
    content = file.readAll();
    return file.error() == QFileDevice::NoError ? QString() : file.errorString();
}

}  // namespace

QString writeAuthorizedFile(const QString& path, const std::vector<std::string>& names,
                            LinkInPlace link) {
    QByteArray content;
    // A first name that starts with a byte-order mark would lose it when read back: an empty
    // line, which names nothing, goes first.
    if (!names.empty() && names.front().starts_with("\xEF\xBB\xBF")) content.append("\r\n", 2);
    for (const std::string& name : names) {
        content.append(name.data(), static_cast<qsizetype>(name.size()));
        content.append("\r\n", 2);
    }
    return replaceFile(path, content, link);
}

bool canBeAListLine(std::string_view name) {
    return !name.empty() && name.size() <= kLongestAddedName &&
           name.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

QString appendToAuthorizedFile(const QString& path, const std::string& name, LinkInPlace link) {
    QByteArray content;
    if (const QString failure = readWhole(path, link, content); !failure.isEmpty()) return failure;
    const QByteArray line(name.data(), static_cast<qsizetype>(name.size()));
    for (QByteArray listed : content.split('\n')) {
        if (listed.endsWith('\r')) listed.chop(1);
        if (listed == line) return {};
    }
    if (!content.isEmpty() && !content.endsWith('\n')) content.append("\r\n", 2);
    content.append(line);
    content.append("\r\n", 2);
    return replaceFile(path, content, link);
}

}  // namespace guard
