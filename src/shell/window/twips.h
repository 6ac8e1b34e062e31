// SPDX-License-Identifier: MIT
#pragma once

#include <QRect>
#include <QVariant>
#include <QWidget>

namespace shell {

// Every place and size of the window is written in twips, 15 to a screen pixel. A control
// keeps the twips it was given, so that reading a size back gives the designed value rather
// than a rounded pixel count.
inline constexpr int kTwipsPerPixel = 15;
inline constexpr char kTwipsProperty[] = "twipsGeometry";

constexpr int toPixels(double twips) {
    return static_cast<int>(twips >= 0 ? twips / kTwipsPerPixel + 0.5
                                       : twips / kTwipsPerPixel - 0.5);
}
constexpr double toTwips(double pixels) {
    return pixels * kTwipsPerPixel;
}

inline QRect twipsToPixels(const QRect& twips) {
    return QRect(toPixels(twips.x()), toPixels(twips.y()), toPixels(twips.width()),
                 toPixels(twips.height()));
}

inline void placeTwips(QWidget* control, int left, int top, int width, int height) {
    const QRect twips(left, top, width, height);
    control->setProperty(kTwipsProperty, twips);
    control->setGeometry(twipsToPixels(twips));
}

inline QRect twipsGeometry(const QWidget* control) {
    const QVariant twips = control->property(kTwipsProperty);
    if (twips.isValid()) return twips.toRect();
    const QRect pixels = control->geometry();
    return QRect(pixels.x() * kTwipsPerPixel, pixels.y() * kTwipsPerPixel,
                 pixels.width() * kTwipsPerPixel, pixels.height() * kTwipsPerPixel);
}

}  // namespace shell
