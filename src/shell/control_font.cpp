#include "shell/control_font.h"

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
    QFont font;
    font.setFamilies(QStringList{family} + standIns(family));
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

}  // namespace shell
