// SPDX-License-Identifier: MIT
#include "platform/window_handles.h"

namespace platform {

WindowHandles& WindowHandles::instance() {
    static WindowHandles handles;
    return handles;
}

std::optional<Hwnd> WindowHandles::find(const QObject* window) const {
    for (const auto& [handle, entry] : windows_) {
        if (entry.object == window) return handle;
    }
    return std::nullopt;
}

Hwnd WindowHandles::add(QObject& window, ShellWindow shellWindow) {
    const Hwnd handle = nextHandle_++;
    windows_.emplace(handle, Window{&window, std::move(shellWindow)});
    QObject::connect(&window, &QObject::destroyed, [this, handle] { windows_.erase(handle); });
    return handle;
}

std::optional<ShellWindow> WindowHandles::window(Hwnd handle) const {
    const auto found = windows_.find(handle);
    if (found == windows_.end()) return std::nullopt;
    return found->second.shellWindow;
}

Hicon WindowHandles::iconHandle(const QIcon& icon) {
    if (icon.isNull()) return 0;
    const auto [known, added] = iconsByPicture_.try_emplace(icon.cacheKey(), nextHandle_);
    if (added) icons_.emplace(nextHandle_++, icon);
    return known->second;
}

QIcon WindowHandles::icon(Hicon handle) const {
    const auto found = icons_.find(handle);
    return found == icons_.end() ? QIcon() : found->second;
}

}  // namespace platform
