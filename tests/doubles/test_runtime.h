// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <optional>

#include "platform/forms_runtime.h"

namespace doubles {

// Thrown by the test runtime's "end the program at once", so a test sees where the run stopped.
struct ProgramEnded {};

// The forms runtime of a test: the program's folder and the user's data folder are temporary,
// the clock is the test's, message boxes are recorded, and "let pending events run" runs the
// test's hook.
class TestRuntime {
  public:
    TestRuntime();

    platform::FormsRuntime runtime();

    QString appFolder() const { return folder_.filePath(QStringLiteral("app")); }
    QString dataFolder() const { return folder_.filePath(QStringLiteral("data")); }
    QString appFile() const { return appFolder() + QStringLiteral("/Dialsentry.dat"); }
    QString dataFile() const { return dataFolder() + QStringLiteral("/Dialsentry.dat"); }

    QDateTime clock{QDate(2026, 12, 15), QTime(10, 30, 15)};
    QStringList messages;  // modal boxes
    QStringList notices;   // boxes the program does not wait for
    // Shows such a box; by default it is only recorded in `notices`.
    std::function<void(const QString& prompt)> notice = [this](const QString& prompt) {
        notices << prompt;
    };
    std::function<void()> onDoEvents;
    int doEventsCalls = 0;
    // "End the program" is counted, then runs onEndProgram, which throws ProgramEnded unless
    // the test puts something else there.
    std::function<void()> onEndProgram = [] { throw ProgramEnded{}; };
    int endProgramCalls = 0;
    QString appPath;       // the program's folder as the program sees it; appFolder() by default
    QString userDataPath;  // dataFolder() by default

  private:
    QTemporaryDir folder_;
};

// The bytes of a file, or nothing when it cannot be read.
std::optional<QByteArray> fileBytes(const QString& path);

}  // namespace doubles
