// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "platform/shellapi.h"

namespace platform {

// What the shell layer may do with a window it knows by handle.
struct ShellWindow {
    // A mouse message on one of the window's notification icons, reported the way the program
    // expects it: a mouse move over the window at pixel (message number, 0).
    std::function<void(std::int32_t x, std::int32_t y)> mouseMove;
    // The window's notification icon is gone because the tray that showed it went away.
    std::function<void()> iconLost;
    // "Esci" on the window's notification icon: the program ends as by the window's exit button.
    std::function<void()> exitProgram;
    // "Cronologia" on the window's notification icon: the last events of the record.
    std::function<void()> showHistory;
};

// Windows and icon pictures as the shell layer sees them: 32-bit handles, as the program's
// records carry them, mapped to the real objects. One table serves the whole process, and window
// and icon handles come from one count, so no two objects ever share a number.
class WindowHandles {
  public:
    static WindowHandles& instance();

    std::optional<Hwnd> find(const QObject* window) const;
    // Gives the window a handle; the handle lapses when the window is destroyed.
    Hwnd add(QObject& window, ShellWindow shellWindow);
    std::optional<ShellWindow> window(Hwnd handle) const;

    // The handle of an icon picture: the same picture keeps its handle, a null picture is 0.
    Hicon iconHandle(const QIcon& icon);
    // The picture of a handle; a null picture for 0 or an unknown handle.
    QIcon icon(Hicon handle) const;

  private:
    struct Window {
        const QObject* object;
        ShellWindow shellWindow;
    };

    std::uint32_t nextHandle_ = 1;
    std::map<Hwnd, Window> windows_;
    std::map<Hicon, QIcon> icons_;
    std::map<qint64, Hicon> iconsByPicture_;
};

}  // namespace platform
