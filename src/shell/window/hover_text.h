// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QWidget;

namespace shell {

// The text shown when the pointer rests on `control`, plain text that may hold outside names:
// the hover shows it as written, escaped, and a screen reader reads the same plain text as the
// control's description, never the markup the hover is made of. Empty: none.
void setHoverText(QWidget* control, const QString& text);

}  // namespace shell
