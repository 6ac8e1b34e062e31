// SPDX-License-Identifier: MIT
#include "schedules_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTextStream>
#include <cerrno>

#include "guard/file_replacement.h"
#include "schedule/time_text.h"

namespace service {
namespace {

// One line a setting, "name=value", so that an administrator can read it.
constexpr char kDisconnectEnabled[] = "disconnect-enabled";
constexpr char kDisconnectTime[] = "disconnect-time";
constexpr char kShutdownEnabled[] = "shutdown-enabled";
constexpr char kShutdownTime[] = "shutdown-time";
// Limit in bytes, checked before reading, so that an oversized file is refused instead of loaded
// whole.
constexpr qint64 kLongestFile = 4096;

QString onOff(bool on) {
    return on ? QStringLiteral("yes") : QStringLiteral("no");
}

}  // namespace

SchedulesFile::Schedules SchedulesFile::load(QString* problem) const {
    Schedules schedules;
    // Never through a link, and never waiting on a FIFO put in its place.
    const int fd = ::open(QFile::encodeName(path_).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return schedules;
    struct stat status {};
    QFile file;
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > kLongestFile ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0 && !file.isOpen()) ::close(fd);
        *problem = QStringLiteral("impossibile leggere %1").arg(path_);
        return schedules;
    }
    Schedules read;
    int settings = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (line.trimmed().isEmpty()) continue;
        const QByteArray name = line.left(equals);
        const QString value = QString::fromUtf8(line.mid(equals + 1)).trimmed();
        const auto flag = [&value](bool& target) {
            if (value != QLatin1String("yes") && value != QLatin1String("no")) return false;
            target = value == QLatin1String("yes");
            return true;
        };
        const auto time = [&value](QString& target) {
            const std::optional<QString> text = schedule::readTimeText(value);
            if (text) target = *text;
            return text.has_value();
        };
        bool understood = false;
        if (equals > 0 && name == kDisconnectEnabled) understood = flag(read.disconnect.checked);
        if (equals > 0 && name == kDisconnectTime) understood = time(read.disconnect.time);
        if (equals > 0 && name == kShutdownEnabled) understood = flag(read.shutdown.checked);
        if (equals > 0 && name == kShutdownTime) understood = time(read.shutdown.time);
        if (!understood) {
            *problem = QStringLiteral("riga non valida in %1: %2")
                           .arg(path_, QString::fromUtf8(line.left(80)));
            return schedules;
        }
        ++settings;
    }
    return settings > 0 ? read : schedules;
}

QString SchedulesFile::save(const Schedules& schedules) const {
    QString text;
    QTextStream out(&text);
    out << kDisconnectEnabled << '=' << onOff(schedules.disconnect.checked) << '\n'
        << kDisconnectTime << '=' << schedules.disconnect.time << '\n'
        << kShutdownEnabled << '=' << onOff(schedules.shutdown.checked) << '\n'
        << kShutdownTime << '=' << schedules.shutdown.time << '\n';
    out.flush();
    return guard::replaceFile(path_, text.toUtf8(), guard::LinkInPlace::Replaced);
}

}  // namespace service
