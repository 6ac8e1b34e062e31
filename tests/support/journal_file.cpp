// SPDX-License-Identifier: MIT
#include "support/journal_file.h"

#include <QFile>
#include <QProcess>
#include <QtEndian>

namespace testsupport {
namespace {

constexpr char kBootId[] = "0123456789abcdef0123456789abcdef";

// "NAME\n", the value's length as 64-bit little-endian, the value, "\n": the form that carries
// any byte, a line break included.
QByteArray binaryField(const QByteArray& name, const QByteArray& value) {
    QByteArray length(8, '\0');
    qToLittleEndian<quint64>(static_cast<quint64>(value.size()), length.data());
    return name + '\n' + length + value + '\n';
}

}  // namespace

// Entries of one boot are ordered by their monotonic time; taking it from the real time, as if
// the machine had started at the epoch, keeps files made apart in one order.
void JournalFile::add(qint64 realtime, const Fields& fields) {
    export_ += "__REALTIME_TIMESTAMP=" + QByteArray::number(realtime) + '\n';
    export_ += "__MONOTONIC_TIMESTAMP=" + QByteArray::number(realtime) + '\n';
    export_ += QByteArray("_BOOT_ID=") + kBootId + '\n';
    for (const auto& [name, value] : fields) export_ += binaryField(name, value);
    export_ += '\n';
}

bool JournalFile::write(const QString& path, QString* error) const {
    const QString tool = QStringLiteral(SYSTEMD_JOURNAL_REMOTE);
    if (tool.isEmpty()) {
        *error = QStringLiteral("systemd-journal-remote is not installed");
        return false;
    }
    QFile::remove(path);  // the tool adds to a file that is there
    QProcess remote;
    remote.start(tool, {QStringLiteral("-o"), path, QStringLiteral("-")});
    remote.write(export_);
    remote.closeWriteChannel();
    if (!remote.waitForFinished(30000) || remote.exitStatus() != QProcess::NormalExit ||
        remote.exitCode() != 0) {
        *error = QStringLiteral("systemd-journal-remote failed: ") +
                 QString::fromLocal8Bit(remote.readAllStandardError());
        return false;
    }
    return true;
}

}  // namespace testsupport
