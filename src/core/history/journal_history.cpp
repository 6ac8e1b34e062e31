// SPDX-License-Identifier: MIT
#include "history/journal_history.h"

#include <systemd/sd-journal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <memory>

namespace history {
namespace {

using Journal = std::unique_ptr<sd_journal, decltype(&sd_journal_close)>;

// The fields the history shows; the rest of an entry is not copied.
bool isShown(const QByteArray& name) {
    return name.startsWith("DIALSENTRY_") || name == "MESSAGE" || name == "SYSLOG_IDENTIFIER";
}

QString errorText(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return QCoreApplication::translate("history", "accesso negato");
        case ENOENT:
            return QCoreApplication::translate("history", "file inesistente");
        case EBADMSG:
        case ENODATA:
        case EPROTONOSUPPORT:
            return QCoreApplication::translate("history", "non è un file del journal valido");
        default:
            return QString::fromLocal8Bit(std::strerror(error));
    }
}

JournalHistory::Result failure(JournalHistory::Outcome outcome, const QString& problem) {
    return {outcome, {}, problem};
}

// Mine as the program, or root's as the service.
bool addMatches(sd_journal* journal, uid_t reader) {
    const QByteArray ownUser = "_UID=" + QByteArray::number(reader);
    return sd_journal_add_match(journal, "SYSLOG_IDENTIFIER=dialsentry", 0) >= 0 &&
           sd_journal_add_match(journal, ownUser.constData(), 0) >= 0 &&
           sd_journal_add_disjunction(journal) >= 0 &&
           sd_journal_add_match(journal, "SYSLOG_IDENTIFIER=dialsentryd", 0) >= 0 &&
           sd_journal_add_match(journal, "_UID=0", 0) >= 0;
}

HistoryEntry::Fields shownFields(sd_journal* journal) {
    HistoryEntry::Fields fields;
    const void* data = nullptr;
    std::size_t length = 0;
    sd_journal_restart_data(journal);
    while (sd_journal_enumerate_data(journal, &data, &length) > 0) {
        const QByteArray field(static_cast<const char*>(data), static_cast<qsizetype>(length));
        const qsizetype equals = field.indexOf('=');
        if (equals <= 0 || !isShown(field.left(equals))) continue;
        fields.append({field.left(equals), field.mid(equals + 1)});
    }
    return fields;
}

QDateTime timeOf(sd_journal* journal) {
    std::uint64_t microseconds = 0;
    if (sd_journal_get_realtime_usec(journal, &microseconds) < 0) return {};
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(microseconds / 1000));
}

// Backwards from the newest. A damaged stretch of a file ends the reading there: what came
// after it is still shown.
std::vector<HistoryEntry> lastEntries(sd_journal* journal, int count) {
    std::vector<HistoryEntry> entries;
    if (sd_journal_seek_tail(journal) < 0) return entries;
    while (static_cast<int>(entries.size()) < count && sd_journal_previous(journal) > 0) {
        entries.push_back(HistoryEntry::fromFields(shownFields(journal), timeOf(journal)));
    }
    return {entries.rbegin(), entries.rend()};
}

int openFiles(sd_journal** journal, const QStringList& paths) {
    std::vector<QByteArray> encoded;
    for (const QString& path : paths) encoded.push_back(QFile::encodeName(path));
    std::vector<const char*> names;
    for (const QByteArray& name : encoded) names.push_back(name.constData());
    names.push_back(nullptr);
    return sd_journal_open_files(journal, names.data(), 0);
}

}  // namespace

JournalHistory::JournalHistory(std::optional<QStringList> files)
    : files_(std::move(files)), reader_(::getuid()) {}

JournalHistory JournalHistory::system() {
    return JournalHistory(std::nullopt);
}

JournalHistory JournalHistory::files(QStringList paths) {
    return JournalHistory(std::move(paths));
}

JournalHistory::Result JournalHistory::last(int count) const {
    if (files_ && files_->isEmpty()) {
        return failure(Outcome::NoJournal,
                       QCoreApplication::translate("history", "Nessun registro degli eventi."));
    }
    sd_journal* opened = nullptr;
    const int result =
        files_ ? openFiles(&opened, *files_) : sd_journal_open(&opened, SD_JOURNAL_LOCAL_ONLY);
    if (result < 0) {
        return failure(result == -ENOENT ? Outcome::NoJournal : Outcome::Failed,
                       QCoreApplication::translate(
                           "history", "Impossibile leggere il registro degli eventi: %1")
                           .arg(errorText(-result)));
    }
    const Journal journal(opened, &sd_journal_close);
    // The machine's journal opens even where there is none; it is there when files were found.
    if (!files_ && sd_journal_has_runtime_files(opened) <= 0 &&
        sd_journal_has_persistent_files(opened) <= 0) {
        return failure(
            Outcome::NoJournal,
            QCoreApplication::translate("history",
                                        "Nessun registro degli eventi: né /var/log/journal né "
                                        "/run/log/journal contengono un journal che questo utente "
                                        "possa leggere."));
    }
    if (!addMatches(opened, reader_)) {
        return failure(Outcome::Failed,
                       QCoreApplication::translate(
                           "history", "Impossibile leggere il registro degli eventi."));
    }
    return {Outcome::Read, lastEntries(opened, count), {}};
}

}  // namespace history
