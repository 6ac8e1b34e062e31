// SPDX-License-Identifier: MIT
#include "platform/linux/notification_icons.h"

#include <QApplication>
#include <QMenu>
#include <QWidget>
#include <cstring>
#include <set>

#include "platform/window_handles.h"

namespace platform::linux_backend {
namespace {

constexpr std::uint32_t kWmLButtonDblClk = 515;
constexpr std::uint32_t kWmRButtonDown = 516;
constexpr std::uint32_t kWmMButtonDown = 519;

// Qt reports presses and double clicks only; moves and releases never reach us.
std::uint32_t mouseMessage(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Trigger:
            return kWmLButtonDown;
        case QSystemTrayIcon::DoubleClick:
            return kWmLButtonDblClk;
        case QSystemTrayIcon::Context:
            return kWmRButtonDown;
        case QSystemTrayIcon::MiddleClick:
            return kWmMButtonDown;
        case QSystemTrayIcon::Unknown:
            break;
    }
    return 0;
}

QString tooltip(const NotifyIconDataA& record) {
    return QString::fromUtf8(record.szTip,
                             static_cast<qsizetype>(strnlen(record.szTip, sizeof record.szTip)));
}

// In an XEmbed tray the icon is a small window of its own, which Qt leaves nameless. It takes the
// tooltip as its name, so that window lists and scripts can tell whose icon it is.
void nameIconWindow(const QWidgetList& before, const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!before.contains(widget) && widget->objectName() == u"QSystemTrayIconSys") {
            widget->setWindowTitle(name);
        }
    }
}

}  // namespace

NotificationIcons::NotificationIcons(TrayProbe trayAvailable,
                                     std::chrono::milliseconds hostCheckInterval)
    : trayAvailable_(std::move(trayAvailable)) {
    hostCheck_.setInterval(hostCheckInterval);
    connect(&hostCheck_, &QTimer::timeout, this, &NotificationIcons::checkTrayHost);
}

bool NotificationIcons::add(const NotifyIconDataA& record) {
    const Key key{record.hWnd, record.uID};
    if (icons_.contains(key) || !trayAvailable_()) return false;

    auto* icon = new QSystemTrayIcon(this);
    if (record.uFlags & kNifIcon) icon->setIcon(WindowHandles::instance().icon(record.hIcon));
    if (record.uFlags & kNifTip) icon->setToolTip(tooltip(record));
    // The owner understands one callback message, the mouse move; any other has no receiver.
    if ((record.uFlags & kNifMessage) && record.uCallbackMessage == kWmMouseMove) {
        const Hwnd owner = record.hWnd;
        connect(icon, &QSystemTrayIcon::activated, this,
                [this, owner](QSystemTrayIcon::ActivationReason reason) { report(owner, reason); });
        addMenu(*icon, owner);
    }
    const QWidgetList before = QApplication::topLevelWidgets();
    icon->show();
    nameIconWindow(before, icon->toolTip());
    icons_.emplace(key, icon);
    hostCheck_.start();
    return true;
}

bool NotificationIcons::remove(const NotifyIconDataA& record) {
    const auto icon = icons_.find({record.hWnd, record.uID});
    if (icon == icons_.end()) return false;
    drop(icon);
    return true;
}

void NotificationIcons::report(Hwnd owner, QSystemTrayIcon::ActivationReason reason) {
    const std::uint32_t message = mouseMessage(reason);
    const auto window = WindowHandles::instance().window(owner);
    if (message == 0 || !window || !window->mouseMove) return;
    window->mouseMove(static_cast<std::int32_t>(message), 0);
}

void NotificationIcons::addMenu(QSystemTrayIcon& icon, Hwnd owner) {
    // A menu is a window and cannot be the child of an icon; it goes when its icon goes.
    auto* menu = new QMenu;
    connect(&icon, &QObject::destroyed, menu, [menu] { delete menu; });
    menu->addAction(tr("Mostra"), this, [this, owner] { report(owner, QSystemTrayIcon::Trigger); });
    if (const auto window = WindowHandles::instance().window(owner);
        window && window->showHistory) {
        menu->addAction(tr("Cronologia"), this, [owner] {
            const auto shown = WindowHandles::instance().window(owner);
            if (shown && shown->showHistory) shown->showHistory();
        });
    }
    menu->addAction(tr("Esci"), this, [owner] {
        const auto window = WindowHandles::instance().window(owner);
        if (window && window->exitProgram) window->exitProgram();
    });
    icon.setContextMenu(menu);
}

void NotificationIcons::checkTrayHost() {
    if (trayAvailable_()) return;
    std::set<Hwnd> owners;
    while (!icons_.empty()) {
        owners.insert(icons_.begin()->first.first);
        drop(icons_.begin());
    }
    for (const Hwnd owner : owners) {
        const auto window = WindowHandles::instance().window(owner);
        if (window && window->iconLost) window->iconLost();
    }
}

void NotificationIcons::drop(std::map<Key, QSystemTrayIcon*>::iterator icon) {
    // Removal may come from inside the icon's own click signal: hide now, delete once it returns.
    icon->second->hide();
    icon->second->deleteLater();
    icons_.erase(icon);
    if (icons_.empty()) hostCheck_.stop();
}

}  // namespace platform::linux_backend
