// SPDX-License-Identifier: MIT
#include "platform/linux/qt_shell.h"

#include <QProcess>
#include <QStandardPaths>
#include <string_view>

namespace platform::linux_backend {

QtShell::QtShell(NotificationIcons::TrayProbe trayAvailable,
                 std::chrono::milliseconds hostCheckInterval)
    : icons_(std::move(trayAvailable), hostCheckInterval) {}

std::int32_t QtShell::Shell_NotifyIconA(std::uint32_t message, const NotifyIconDataA* data) {
    if (data == nullptr) return 0;
    switch (message) {
        case kNimAdd:
            return icons_.add(*data) ? 1 : 0;
        case kNimDelete:
            return icons_.remove(*data) ? 1 : 0;
        default:
            return 0;
    }
}

std::uint32_t QtShell::ShellExecuteA(Hwnd /*owner*/, const char* operation, const char* file,
                                     const char* /*parameters*/, const char* directory,
                                     std::int32_t /*showCommand*/) {
    if (operation != nullptr && std::string_view(operation) != "open") return kSeErrNoAssoc;
    if (file == nullptr || *file == '\0') return kErrorFileNotFound;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) return kSeErrNoAssoc;
    const QString workingDirectory =
        directory == nullptr ? QString() : QString::fromUtf8(directory);
    const bool started =
        QProcess::startDetached(opener, {QString::fromUtf8(file)}, workingDirectory);
    return started ? kStarted : kSeErrNoAssoc;
}

}  // namespace platform::linux_backend
