// SPDX-License-Identifier: MIT
#include "window/generale_tray.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>

#include "window/frm_main.h"

namespace Generale {

platform::NotifyIconDataA TrayData{};
bool TrayActive = false;

namespace {

constexpr std::uint32_t kIconId = 1;

void fillWindowFields(frmMain& form) {
    TrayData.cbSize = sizeof(TrayData);
    TrayData.hWnd = form.hWnd();
    TrayData.uID = kIconId;
    TrayData.uFlags = platform::kNifMessage | platform::kNifIcon | platform::kNifTip;
    TrayData.hIcon = form.iconHandle();
}

// Left-aligned in the fixed field, blanks after it, cut at the field's end.
void writeTip(const QByteArray& text) {
    std::memset(TrayData.szTip, ' ', sizeof(TrayData.szTip));
    std::memcpy(TrayData.szTip, text.constData(),
                std::min(sizeof(TrayData.szTip), static_cast<std::size_t>(text.size())));
}

}  // namespace

void TrayShow(frmMain& form) {
    fillWindowFields(form);
    TrayData.uCallbackMessage = platform::kWmMouseMove;
    writeTip(form.Caption().toUtf8() + '\0');
    // Active only when the shell took the icon: without one nothing leads back to a hidden window.
    TrayActive = form.services().shell.Shell_NotifyIconA(platform::kNimAdd, &TrayData) != 0;
}

void TrayHide(frmMain& form) {
    fillWindowFields(form);
    writeTip(QByteArray(1, '\0'));
    form.services().shell.Shell_NotifyIconA(platform::kNimDelete, &TrayData);
    TrayActive = false;
}

}  // namespace Generale
