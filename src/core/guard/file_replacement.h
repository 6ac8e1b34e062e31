// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>

namespace guard {

// What becomes of a symbolic link found where a file is replaced. The window follows a link its
// user made in his own folder; the service never writes through one, whoever planted it.
enum class LinkInPlace { Followed, Replaced };

// Replaces the file at `path` with `content`, whole or not at all: the bytes go to a new file in
// the same folder (created exclusively, never through a link, not inherited by programs
// started later), reach the disk, and are renamed over the old name. A link there is followed,
// or replaced by the file itself. An existing file's permissions are kept; a new one gets
// `newFileMode` less the umask. Answers an empty text, or the reason it could not be done; the
// old file is then untouched.
QString replaceFile(const QString& path, const QByteArray& content, LinkInPlace link,
                    mode_t newFileMode = 0666);

}  // namespace guard
