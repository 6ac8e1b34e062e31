// SPDX-License-Identifier: MIT
#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QString>
#include <functional>

namespace schedule {

// The rules of a time pair, written once for chkTime/txtTime and chkShut/txtShut.
// Each call touches only the pair it is given.

using MsgBox = std::function<void(const QString& prompt)>;

// The warning for a five-character text that is not a time.
QString badTimeMessage();

// Click of the check box: the field's Enabled follows the box; a checked box also focuses the
// field and selects its first five characters (SelStart 0, SelLength 5).
void timeBoxClick(QCheckBox& box, QLineEdit& field);

// Change of the field: the first "." becomes ":" (setting the text raises Change again at once,
// and that nested run ends before this one goes on; then the caret goes to the end with nothing
// selected); a text of exactly five characters without a colon, or that readTimeText() does not
// read, gets badTimeMessage() once in this run.
void timeFieldChange(QLineEdit& field, const MsgBox& msgBox);

}  // namespace schedule
