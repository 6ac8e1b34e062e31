// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

namespace testsupport {

// A journal file made for a test, so that what reads the journal is tested without a running
// journal and without the machine's: entries are written in the journal's export format and
// turned into a file by systemd-journal-remote (package systemd-journal-remote).
//
//   testsupport::JournalFile journal;
//   journal.add(1'700'000'000'000'000, {{"SYSLOG_IDENTIFIER", "dialsentry"}, {"_UID", "0"}});
//   ASSERT_TRUE(journal.write(folder.filePath("test.journal"), &error)) << error;
class JournalFile {
  public:
    // Field names and values in order, a name once for each value; any bytes may be a value.
    using Fields = QList<std::pair<QByteArray, QByteArray>>;

    // An entry at `realtime`, microseconds since the epoch; trusted fields (_UID, ...) included.
    void add(qint64 realtime, const Fields& fields);
    // The entries added so far, to `path` (a name ending in ".journal"), in place of any file
    // there; false with the reason.
    bool write(const QString& path, QString* error) const;

    // The entries in export format.
    const QByteArray& exportText() const { return export_; }

  private:
    QByteArray export_;
};

}  // namespace testsupport
