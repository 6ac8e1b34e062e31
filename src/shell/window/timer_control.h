// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace shell {

// A form timer: an interval of 0 stops it, any other value starts it with that period, and a
// free tag text rides along.
class TimerControl : public QObject {
    Q_OBJECT
  public:
    explicit TimerControl(QObject* parent);

    int Interval() const { return interval_; }
    void setInterval(int milliseconds);

    QString Tag;

  Q_SIGNALS:
    void Timer();

  private:
    QTimer timer_;
    int interval_ = 0;
};

}  // namespace shell
