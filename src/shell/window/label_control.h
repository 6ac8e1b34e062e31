// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessible>
#include <QLabel>

namespace shell {

// The forms runtime draws a label's caption, and an image's picture, from the top of the control;
// only the horizontal alignment belongs to a control's design.
inline constexpr Qt::Alignment kAlignLeftTop = Qt::AlignLeft | Qt::AlignTop;
inline constexpr Qt::Alignment kAlignCentredTop = Qt::AlignHCenter | Qt::AlignTop;

// A label or image of the form: transparent unless painted, drawn from its top left corner
// unless aligned otherwise, with the mouse events the handlers use. Positions are reported in
// twips relative to the control.
//
// One that acts as a button, a page tab or a link (actAs) says so to screen readers and is
// reached from the keyboard: Tab gives it the focus (a mouse click does not), Enter and Space
// click it, and while the keyboard has put the focus there a dotted mark in its text colour
// shows it. Unfocused it looks exactly as it would without all this.
class LabelControl : public QLabel {
    Q_OBJECT
  public:
    explicit LabelControl(QWidget* parent);

    void actAs(QAccessible::Role role);
    // NoRole while it is a plain text or picture.
    QAccessible::Role accessibleRole() const { return role_; }
    // For a page tab: whether its page is the one shown.
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

    // Acts as a click with the left button does.
    void click() { Q_EMIT Click(); }

  Q_SIGNALS:
    void Click();
    void MouseDown(int button, int shift, float x, float y);
    void MouseUp(int button, int shift, float x, float y);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    bool showsFocusMark() const;
    QRect focusMarkRect() const;

    QAccessible::Role role_ = QAccessible::NoRole;
    bool selected_ = false;
};

}  // namespace shell
