// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace guard {

inline constexpr char kAuthorizedFileName[] = "Dialsentry.dat";

// Replaces the authorized-connections file with one line per name, each ending in CR LF, the
// bytes exactly as given. The file is swapped in whole or not at all, so a crash or a full disk
// never leaves a cut list. Answers an empty text, or the reason it could not be written.
QString writeAuthorizedFile(const QString& path, const std::vector<std::string>& names);

// The longest name a user may add to the list, in bytes.
inline constexpr std::size_t kLongestAddedName = 256;

// Whether `name` can be added to the list as one line of its own: not empty, no longer than
// kLongestAddedName, and without the CR, LF or NUL that would cut it or end it early.
bool canBeAListLine(std::string_view name);

// Adds `name` as a last line, ending in CR LF, after the file's own lines kept byte for byte (a
// last line without its end gets CR LF first); a name that is already a line is not added again,
// and a missing file is made. Swapped in whole, as writeAuthorizedFile does. Answers an empty
// text, or the reason.
QString appendToAuthorizedFile(const QString& path, const std::string& name);

}  // namespace guard
