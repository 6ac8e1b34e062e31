#include "doubles/form_harness.h"

#include <QDir>
#include <QFile>

namespace doubles {

FormHarness::FormHarness() {
    QDir(folder_.path()).mkpath(QStringLiteral("app"));
    appPath = appFolder();
    userDataPath = dataFolder();
}

frmMain& FormHarness::create() {
    platform::FormsRuntime runtime{
        .doEvents =
            [this] {
                ++doEventsCalls;
                if (onDoEvents) onDoEvents();
            },
        .msgBox = [this](const QString& prompt) { messages << prompt; },
        .appPath = [this] { return appPath; },
        .userDataPath = [this] { return userDataPath; },
        .endProgram =
            [this] {
                ++endProgramCalls;
                if (onEndProgram) onEndProgram();
            },
        .now = [this] { return clock; },
    };
    form =
        std::make_unique<frmMain>(frmMain::Services{*remoteAccess, power, shell, cursor, runtime});
    return *form;
}

frmMain& FormHarness::load() {
    if (!form) create();
    form->Form_Load();
    return *form;
}

std::optional<QByteArray> fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

}  // namespace doubles
