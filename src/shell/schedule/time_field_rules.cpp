// SPDX-License-Identifier: MIT
#include "schedule/time_field_rules.h"

#include <QCoreApplication>

#include "schedule/time_text.h"

namespace schedule {

QString badTimeMessage() {
    return QCoreApplication::translate("schedule",
                                       "Formato ora non corretto!\r\nUtilizzare il formato HH:MM.");
}

void timeBoxClick(QCheckBox& box, QLineEdit& field) {
    field.setEnabled(box.isChecked());
    if (box.isChecked()) {
        field.setFocus();
        field.setSelection(0, 5);  // clamped to the text's length, as SelLength is
    }
}

void timeFieldChange(QLineEdit& field, const MsgBox& msgBox) {
    const QString text = field.text();
    const qsizetype point = text.indexOf(u'.');
    if (point >= 0) {
        field.setText(text.left(point) + u':' + text.mid(point + 1));  // nested Change runs here
        field.setCursorPosition(int(field.text().size()));             // caret at the end
    }
    const QString now = field.text();
    if (now.size() == 5 && (!now.contains(u':') || !readTimeText(now))) {
        msgBox(badTimeMessage());
    }
}

}  // namespace schedule
