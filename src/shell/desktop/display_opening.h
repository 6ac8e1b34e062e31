// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

namespace desktop {

// Around the making of the QApplication, which opens the display. When no platform plugin can
// start (no display, a display that cannot be reached, a plugin that fails), Qt ends the process
// by abort(), status 134, and advises reinstalling the application. While a DisplayOpening lives,
// Qt's messages are held back, and a fatal one ends the program instead: `beforeEnd` runs, one
// sentence of ours goes to stderr (`failure`, from failureText()), and the status is 1. When the
// display opened, the held messages go on to the handler that was in place, as if never held.
//
// One at a time, on the thread that makes the QApplication.
class DisplayOpening {
  public:
    // `failure` is made beforehand, while an application with the user's language lives: none
    // does while the QApplication is being made.
    DisplayOpening(QString failure, std::function<void()> beforeEnd);
    ~DisplayOpening();
    DisplayOpening(const DisplayOpening&) = delete;
    DisplayOpening& operator=(const DisplayOpening&) = delete;

    // The sentence for the user, naming the display that was looked for.
    static QString failureText();

  private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);
};

}  // namespace desktop
