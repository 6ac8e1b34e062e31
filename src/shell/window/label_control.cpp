// SPDX-License-Identifier: MIT
#include "window/label_control.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "window/label_control_accessible.h"
#include "window/twips.h"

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

bool isClickKey(int key) {
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

LabelControl::LabelControl(QWidget* parent) : QLabel(parent) {
    setAlignment(kAlignLeftTop);
    // Installed before any control can be asked for, so that every one gets its role.
    static const bool accessibleByRole = [] {
        QAccessible::installFactory(&LabelControlAccessible::create);
        return true;
    }();
    Q_UNUSED(accessibleByRole);
}

void LabelControl::actAs(QAccessible::Role role) {
    role_ = role;
    setFocusPolicy(Qt::TabFocus);
}

void LabelControl::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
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

// A held key repeats; one press is one click, as a held mouse button is.
void LabelControl::keyPressEvent(QKeyEvent* event) {
    if (!isClickKey(event->key())) {
        QLabel::keyPressEvent(event);
        return;
    }
    event->accept();
    if (!event->isAutoRepeat()) click();
}

// Dots in the caption's colour; on a picture, whose colours are its own, black dots between
// white ones, which show on dark and light alike.
void LabelControl::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!showsFocusMark()) return;
    QPainter painter(this);
    const QRect mark = focusMarkRect();
    const bool onPicture = text().isEmpty();
    if (onPicture) {
        painter.setPen(QPen(Qt::white, 0));
        painter.drawRect(mark);
    }
    QPen dots(onPicture ? QColor(Qt::black) : palette().color(foregroundRole()), 0);
    dots.setDashPattern({1.0, 1.0});
    painter.setPen(dots);
    painter.drawRect(mark);
}

// As the styles do, only once the keyboard has moved the focus in this window: a window that
// was only ever clicked shows no mark.
bool LabelControl::showsFocusMark() const {
    return hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

// Around the caption, or inside the edge of the picture.
QRect LabelControl::focusMarkRect() const {
    const QRect inside = rect().adjusted(0, 0, -1, -1);
    if (text().isEmpty()) return inside.adjusted(2, 2, -2, -2);
    const QRect caption =
        fontMetrics().boundingRect(contentsRect(), static_cast<int>(alignment()), text());
    return caption.adjusted(-2, 0, 1, 0).intersected(inside);
}

}  // namespace shell
