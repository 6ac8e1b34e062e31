// SPDX-License-Identifier: MIT
#include "identities_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <cerrno>

#include "guard/file_replacement.h"
#include "platform/linux/file_descriptor.h"

namespace service {
namespace {

constexpr char kHeader[] = "# dialsentry identities 1";
constexpr qint64 kLongestFile = 16 * 1024 * 1024;

QByteArray encoded(const std::string& text) {
    return QByteArray::fromStdString(text).toPercentEncoding();
}

std::string decoded(const QByteArray& text) {
    return QByteArray::fromPercentEncoding(text).toStdString();
}

QByteArray contentOf(const guard::KnownEntries& entries) {
    QByteArray content = QByteArray(kHeader) + '\n';
    for (const auto& [name, kept] : entries.entries()) {
        for (const guard::KnownEntries::Entry& entry : kept) {
            content +=
                encoded(name) + '\t' + encoded(entry.identity) + '\t' + encoded(entry.dial) + '\n';
        }
    }
    return content;
}

}  // namespace

// Never through a link, and readable by the service alone, as when it was first written.
QString IdentitiesFile::save(const guard::KnownEntries& entries) const {
    return guard::replaceFile(path_, contentOf(entries), guard::LinkInPlace::Replaced, 0600);
}

std::vector<IdentitiesFile::Row> IdentitiesFile::load(QString* problem) const {
    const platform::linux_backend::FileDescriptor file(
        ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.valid()) {
        if (errno != ENOENT) *problem = QStringLiteral("impossibile leggere %1").arg(path_);
        return {};
    }
    struct stat status {};
    QFile reader;
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > kLongestFile || !reader.open(file.get(), QIODevice::ReadOnly)) {
        *problem = QStringLiteral("impossibile leggere %1").arg(path_);
        return {};
    }
    const QList<QByteArray> lines = reader.readAll().split('\n');
    if (lines.value(0) != kHeader) {
        *problem = QStringLiteral("%1 non è un elenco di identità di Dialsentry").arg(path_);
        return {};
    }
    std::vector<Row> rows;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty()) continue;
        const QList<QByteArray> fields = lines[i].split('\t');
        if (fields.size() != 3) {
            *problem = QStringLiteral("riga %1 non valida in %2").arg(i + 1).arg(path_);
            return {};
        }
        rows.push_back({decoded(fields[0]), decoded(fields[1]), decoded(fields[2])});
    }
    return rows;
}

}  // namespace service
