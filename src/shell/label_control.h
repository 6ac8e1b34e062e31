#pragma once

#include <QLabel>

namespace shell {

// A label or image of the form: transparent unless painted, with the mouse events the handlers
// use. Positions are reported in twips relative to the control.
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
