// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

namespace platform {

// The few services of the forms runtime that Qt does not shape like the program uses them, one
// function each so that tests can put their own in place.
struct FormsRuntime {
    std::function<void()> doEvents;                     // let pending events run
    std::function<void(const QString& prompt)> msgBox;  // modal information box "Dialsentry"
    std::function<void(const QString& prompt)> notice;  // the same box, not waited for
    std::function<QString()> appPath;                   // folder of the executable
    std::function<QString()> userDataPath;              // the user's data folder for the program
    std::function<void()> endProgram;                   // end the program at once
    std::function<QDateTime()> now;                     // the current local time
};

}  // namespace platform
