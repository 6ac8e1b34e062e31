// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <string>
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

}  // namespace guard
