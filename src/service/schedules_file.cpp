// SPDX-License-Identifier: MIT
#include "service/schedules_file.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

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

// A missing file is normal and leaves problem untouched. On failure problem is written without a
// null check, so callers must pass a valid pointer.
SchedulesFile::Schedules SchedulesFile::load(QString* problem) const {
    Schedules schedules;
    QFile file(path_);
    if (!file.exists()) return schedules;
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLongestFile) {
        *problem = QStringLiteral("impossibile leggere %1").arg(path_);
        return schedules;
    }
    // Lines are gathered here and returned only if all are understood; one bad line drops the good
    // ones before it. A setting left out keeps its default, and a repeated one takes its last
    // value.
    Schedules read;
    int settings = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (line.trimmed().isEmpty()) continue;
        // For "disconnect-time=07:30" equals is 15, so the name is the first 15 characters and the
        // value "07:30". Only the value is trimmed: a space before '=' makes the name unknown.
        const QByteArray name = line.left(equals);
        const QString value = QString::fromUtf8(line.mid(equals + 1)).trimmed();
        // Exactly "yes" or "no"; "Yes" or "1" invalidates the file.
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
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    QTextStream out(&file);
    out << kDisconnectEnabled << '=' << onOff(schedules.disconnect.checked) << '\n'
        << kDisconnectTime << '=' << schedules.disconnect.time << '\n'
        << kShutdownEnabled << '=' << onOff(schedules.shutdown.checked) << '\n'
        << kShutdownTime << '=' << schedules.shutdown.time << '\n';
    // The stream holds its own buffer; without this flush the commit could miss the text.
    out.flush();
    // The commit replaces the old file only if every write succeeded; otherwise the old one stays.
    if (!file.commit()) return file.errorString();
    return {};
}

}  // namespace service
