// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "guard/file_replacement.h"

namespace guard {

inline constexpr char kAuthorizedFileName[] = "Dialsentry.dat";

// Replaces the authorized-connections file with one line per name, each ending in CR LF, the
// bytes exactly as given (after an empty line when the first name starts with a byte-order mark,
// which the reader would otherwise take for an editor's). The file is swapped in whole or not at
// all (see replaceFile()), so a crash or a full disk never leaves a cut list. Answers an empty
// text, or the reason it could not be written.
QString writeAuthorizedFile(const QString& path, const std::vector<std::string>& names,
                            LinkInPlace link);

// The longest name a user may add to the list, in bytes.
inline constexpr std::size_t kLongestAddedName = 256;

// Whether `name` can be added to the list as one line of its own: not empty, no longer than
// kLongestAddedName, and without the CR, LF or NUL that would cut it or end it early.
bool canBeAListLine(std::string_view name);

// Adds `name` as a last line, ending in CR LF, after the file's own lines kept byte for byte (a
// last line without its end gets CR LF first); a name that is already a line is not added again,
// and a missing file is made. Swapped in whole, as writeAuthorizedFile does; a link in the
// file's place is read and written through only where links are followed. Answers an empty
// text, or the reason.
QString appendToAuthorizedFile(const QString& path, const std::string& name, LinkInPlace link);

}  // namespace guard
