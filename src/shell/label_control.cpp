// SPDX-License-Identifier: MIT
#include "shell/label_control.h"

#include <QMouseEvent>

#include "shell/twips.h"

namespace shell {
namespace {

int buttonNumber(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return 1;
        case Qt::RightButton:
            return 2;
        case Qt::MiddleButton:
            return 4;
        default:
            return 0;
    }
}

int shiftState(Qt::KeyboardModifiers modifiers) {
    return (modifiers.testFlag(Qt::ShiftModifier) ? 1 : 0) |
           (modifiers.testFlag(Qt::ControlModifier) ? 2 : 0) |
           (modifiers.testFlag(Qt::AltModifier) ? 4 : 0);
}

}  // namespace

LabelControl::LabelControl(QWidget* parent) : QLabel(parent) {
    setAlignment(kAlignLeftTop);
}

void LabelControl::mousePressEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    Q_EMIT MouseDown(buttonNumber(event->button()), shiftState(event->modifiers()),
                     static_cast<float>(toTwips(at.x())), static_cast<float>(toTwips(at.y())));
}

void LabelControl::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    Q_EMIT MouseUp(buttonNumber(event->button()), shiftState(event->modifiers()),
                   static_cast<float>(toTwips(at.x())), static_cast<float>(toTwips(at.y())));
    if (event->button() == Qt::LeftButton && rect().contains(at.toPoint())) Q_EMIT Click();
}

}  // namespace shell
