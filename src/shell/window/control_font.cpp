// SPDX-License-Identifier: MIT
#include "window/control_font.h"

#include <QStringList>

namespace shell {
namespace {

QStringList standIns(const QString& family) {
    if (family == QLatin1String("Impact")) {
        return {QStringLiteral("Liberation Sans Narrow"), QStringLiteral("DejaVu Sans Condensed")};
    }
    return {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
}

}  // namespace

QFont controlFont(const QString& family, double points, bool bold, bool underline) {
    QFont font{QString()};  // Qt's plain defaults, not the application's font
    font.setFamilies(QStringList{family} + standIns(family));
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setUnderline(underline);
    // Every attribute counts as set, so that none is filled in from the desktop's font when the
    // control takes this one: an italic or letter-spaced application font stays out of the form.
    font.setResolveMask(QFont::AllPropertiesResolved);
    return font;
}

}  // namespace shell
