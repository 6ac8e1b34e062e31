#pragma once

#include <QRect>
#include <QWidget>
#include <cmath>

namespace shell {

// Every place and size of the window is written in twips, 15 to a screen pixel.
inline constexpr int kTwipsPerPixel = 15;

constexpr int toPixels(double twips) {
    return static_cast<int>(twips >= 0 ? twips / kTwipsPerPixel + 0.5
                                       : twips / kTwipsPerPixel - 0.5);
}
constexpr double toTwips(double pixels) { return pixels * kTwipsPerPixel; }

inline QRect twipsRect(int left, int top, int width, int height) {
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

inline void placeTwips(QWidget* control, int left, int top, int width, int height) {
    control->setGeometry(twipsRect(left, top, width, height));
}

}  // namespace shell
