// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringView>

namespace shell {

// Outside text (a connection's name, a path, a field of the record) made safe to show on one
// line of a label, a list or a terminal: every character that would break the line, steer a
// terminal, turn the direction of the text or hide itself (controls, format characters, line
// and paragraph separators) is written as \uXXXX, or \U00XXXXXX beyond the first plane.
// Everything else is kept as it is.
QString printableText(QStringView text);

}  // namespace shell
