// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QWidget>

namespace shell {

// A one-pixel line of the form's surface between two end points given in twips.
class LineControl : public QWidget {
    Q_OBJECT
  public:
    LineControl(QWidget* parent, QColor color);

    void setEnds(int x1, int y1, int x2, int y2);
    int X1() const { return x1_; }
    int Y1() const { return y1_; }
    int X2() const { return x2_; }
    int Y2() const { return y2_; }
    QColor color() const { return color_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor color_;
    int x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
};

}  // namespace shell
