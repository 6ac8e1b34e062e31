// SPDX-License-Identifier: MIT
#include "caller_unit.h"

#include <QFile>
#include <QRegularExpression>

namespace service {
namespace {

constexpr qint64 kMostRead = 4096;

bool isUnitName(const QString& name) {
    static const QRegularExpression unit(
        QStringLiteral(R"(^[A-Za-z0-9:_.@\\-]{1,250}\.(service|scope)$)"));
    return unit.match(name).hasMatch();
}

}  // namespace

QString unitOfProcess(unsigned pid, const QString& procRoot) {
    QFile file(QStringLiteral("%1/%2/cgroup").arg(procRoot).arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QList<QByteArray> lines = file.read(kMostRead).split('\n');
    for (const QByteArray& line : lines) {
        if (!line.startsWith("0::/")) continue;
        const QStringList folders = QString::fromUtf8(line.mid(3)).split(QLatin1Char('/'));
        for (auto folder = folders.crbegin(); folder != folders.crend(); ++folder) {
            if (isUnitName(*folder)) return *folder;
        }
    }
    return {};
}

}  // namespace service
