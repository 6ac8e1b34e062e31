// SPDX-License-Identifier: MIT
#include "record/journal_output.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <systemd/sd-journal.h>

#include <cstdio>
#include <vector>

namespace record {
namespace {

constexpr char kJournalSocket[] = "/run/systemd/journal/socket";

bool isLineBreaking(QChar character) {
    switch (character.category()) {
        case QChar::Other_Control:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            return false;
    }
}

QByteArray oneLine(const QString& text) {
    QString line;
    line.reserve(text.size());
    for (const QChar character : text) {
        if (isLineBreaking(character)) {
            line += QStringLiteral("\\u%1").arg(character.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            line += character;
        }
    }
    return line.toUtf8();
}

// sd_journal_sendv() reports success when the socket is missing, so its presence is asked first.
bool journalListening() {
    struct stat status {};
    return ::stat(kJournalSocket, &status) == 0 && S_ISSOCK(status.st_mode);
}

bool sendToJournal(const LogRecord& record, const QByteArray& identifier) {
    std::vector<QByteArray> fields{
        "MESSAGE=" + oneLine(record.message),
        "PRIORITY=" + QByteArray::number(record.priority),
        "SYSLOG_IDENTIFIER=" + identifier,
    };
    for (const auto& [name, value] : record.fields) fields.push_back(name + '=' + value.toUtf8());

    std::vector<iovec> parts;
    parts.reserve(fields.size());
    for (QByteArray& field : fields) {
        parts.push_back({field.data(), static_cast<std::size_t>(field.size())});
    }
    return sd_journal_sendv(parts.data(), static_cast<int>(parts.size())) == 0;
}

void writeToStderr(const LogRecord& record) {
    const QByteArray line =
        '<' + QByteArray::number(record.priority) + '>' + oneLine(record.message) + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
}

}  // namespace

void writeToJournalOrStderr(const LogRecord& record, const QByteArray& identifier) {
    if (journalListening() && sendToJournal(record, identifier)) return;
    writeToStderr(record);
}

}  // namespace record
