// SPDX-License-Identifier: MIT
#include "doubles/test_runtime.h"

#include <QDir>
#include <QFile>

namespace doubles {

// Backs the forms runtime with the fixture's own fields. The callbacks from runtime() capture
// `this`, so the fixture must outlive them, and a changed clock, path or hook counts from the next
// call. The constructor creates the program's folder but not the data folder.
TestRuntime::TestRuntime() {
    QDir(folder_.path()).mkpath(QStringLiteral("app"));
    appPath = appFolder();
    userDataPath = dataFolder();
}

platform::FormsRuntime TestRuntime::runtime() {
    return {
        .doEvents =
            [this] {
                ++doEventsCalls;
                if (onDoEvents) onDoEvents();
            },
        .msgBox = [this](const QString& prompt) { messages << prompt; },
        .notice = [this](const QString& prompt) { notice(prompt); },
        .appPath = [this] { return appPath; },
        .userDataPath = [this] { return userDataPath; },
        .endProgram =
            [this] {
                // Counted first, because the default hook throws.
                ++endProgramCalls;
                if (onEndProgram) onEndProgram();
            },
        .now = [this] { return clock; },
    };
}

std::optional<QByteArray> fileBytes(const QString& path) {
    QFile file(path);
    // An empty file gives an empty array, not nullopt.
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

}  // namespace doubles
