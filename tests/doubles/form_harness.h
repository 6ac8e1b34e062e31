#pragma once

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "doubles/fake_cursor.h"
#include "doubles/fake_power.h"
#include "doubles/fake_remote_access.h"
#include "doubles/fake_shell.h"
#include "shell/frm_main.h"

namespace doubles {

// Thrown by the harness's "end the program at once", so a test sees where the run stopped.
struct ProgramEnded {};

// A frmMain on doubles: every platform layer is a fake, the program's folder and the user's
// data folder are temporary, the clock is the test's, message boxes are recorded and
// "let pending events run" runs the test's hook.
class FormHarness {
  public:
    FormHarness();

    frmMain& create();  // builds the window, not yet loaded
    frmMain& load();    // builds it if needed and runs Form_Load

    QString appFolder() const { return folder_.filePath(QStringLiteral("app")); }
    QString dataFolder() const { return folder_.filePath(QStringLiteral("data")); }
    QString appFile() const { return appFolder() + QStringLiteral("/Dialsentry.dat"); }
    QString dataFile() const { return dataFolder() + QStringLiteral("/Dialsentry.dat"); }

    FakeRemoteAccess ras;
    FakePower power;
    FakeShell shell;
    FakeCursor cursor;

    QDateTime clock{QDate(2026, 12, 15), QTime(10, 30, 15)};
    QStringList messages;
    std::function<void()> onDoEvents;
    int doEventsCalls = 0;
    // "End the program" is counted, then runs onEndProgram, which throws ProgramEnded unless
    // the test puts something else there.
    std::function<void()> onEndProgram = [] { throw ProgramEnded{}; };
    int endProgramCalls = 0;
    platform::RemoteAccess* remoteAccess = &ras;  // a real backend may stand in for the fake
    QString appPath;       // the program's folder as the form sees it; appFolder() by default
    QString userDataPath;  // dataFolder() by default

    std::unique_ptr<frmMain> form;

  private:
    QTemporaryDir folder_;
};

// The bytes of a file, or nothing when it cannot be read.
std::optional<QByteArray> fileBytes(const QString& path);

}  // namespace doubles
