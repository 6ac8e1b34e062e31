// SPDX-License-Identifier: MIT
#include "window/hover_text.h"

#include <QTextDocument>
#include <QWidget>

namespace shell {

void setHoverText(QWidget* control, const QString& text) {
    control->setToolTip(text.isEmpty() ? QString() : Qt::convertFromPlainText(text));
    control->setAccessibleDescription(text);
}

}  // namespace shell
