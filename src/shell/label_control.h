// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>

namespace shell {

// The forms runtime draws a label's caption, and an image's picture, from the top of the control;
// only the horizontal alignment belongs to a control's design.
inline constexpr Qt::Alignment kAlignLeftTop = Qt::AlignLeft | Qt::AlignTop;
inline constexpr Qt::Alignment kAlignCentredTop = Qt::AlignHCenter | Qt::AlignTop;

// A label or image of the form: transparent unless painted, drawn from its top left corner
// unless aligned otherwise, with the mouse events the handlers use. Positions are reported in
// twips relative to the control.
class LabelControl : public QLabel {
    Q_OBJECT
  public:
    explicit LabelControl(QWidget* parent);

  Q_SIGNALS:
    void Click();
    void MouseDown(int button, int shift, float x, float y);
    void MouseUp(int button, int shift, float x, float y);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace shell
