// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "platform/shellapi.h"

namespace platform::linux_backend {

// The notification icons of the shell layer: one QSystemTrayIcon for each owner window and icon
// identifier, shown in the desktop's tray.
//
// - An icon is added only while a tray host is there to show it; without one the add fails, so
//   the program knows that nothing on screen leads back to its window.
// - Mouse events on an icon reach its owner window as the program's callback message (the mouse
//   move) at X = the mouse message number: left press 513, double click 515, right press 516,
//   middle press 519.
// - Where the owner hears them, a right click also opens a menu: "Mostra" reports a left press,
//   "Cronologia", where the owner has a history to show, asks it to show it, and "Esci" asks the
//   owner to end the program.
// - Where the tray embeds the icon as a window of its own, that window is named after the tooltip.
// - While icons exist the tray host is checked on a slow timer. When it has gone away, the icons
//   are dropped and each owner is told that its icon is lost.
class NotificationIcons final : public QObject {
    Q_OBJECT
  public:
    using TrayProbe = std::function<bool()>;
    static constexpr std::chrono::milliseconds kHostCheckInterval{1000};

    explicit NotificationIcons(TrayProbe trayAvailable = &QSystemTrayIcon::isSystemTrayAvailable,
                               std::chrono::milliseconds hostCheckInterval = kHostCheckInterval);

    bool add(const NotifyIconDataA& record);
    bool remove(const NotifyIconDataA& record);

  private:
    using Key = std::pair<Hwnd, std::uint32_t>;

    void report(Hwnd owner, QSystemTrayIcon::ActivationReason reason);
    void addMenu(QSystemTrayIcon& icon, Hwnd owner);
    void checkTrayHost();
    void drop(std::map<Key, QSystemTrayIcon*>::iterator icon);

    TrayProbe trayAvailable_;
    QTimer hostCheck_;
    std::map<Key, QSystemTrayIcon*> icons_;
};

}  // namespace platform::linux_backend
