// SPDX-License-Identifier: MIT
#include "window/surface_accessible.h"

#include <QWidget>
#include <algorithm>

namespace shell {

namespace {

constexpr char kRoleProperty[] = "dialsentrySurfaceRole";
constexpr char kLeftOutProperty[] = "dialsentryLeftOut";

bool listed(const QWidget* control) {
    return !control->isWindow() && !control->property(kLeftOutProperty).toBool();
}

bool middleWithin(const QRect& control, const QRect& other) {
    return control.center().y() >= other.top() && control.center().y() <= other.bottom();
}

// Rows from the top: two controls share a row when the middle of each lies within the height of
// the other, as a check box and the field beside it do though their tops differ by a pixel or
// two, and a tall text beside a short line does not. Within a row, from the left.
void sortAsRead(QWidgetList& controls) {
    std::stable_sort(controls.begin(), controls.end(), [](const QWidget* a, const QWidget* b) {
        return a->geometry().top() < b->geometry().top();
    });
    for (auto row = controls.begin(); row != controls.end();) {
        const QRect first = (*row)->geometry();
        const auto end = std::find_if(row, controls.end(), [&first](const QWidget* control) {
            const QRect place = control->geometry();
            return !middleWithin(place, first) || !middleWithin(first, place);
        });
        std::stable_sort(row, end, [](const QWidget* a, const QWidget* b) {
            return a->geometry().left() < b->geometry().left();
        });
        row = end;
    }
}

}  // namespace

SurfaceAccessible::SurfaceAccessible(QWidget* surface, QAccessible::Role role)
    : QAccessibleWidget(surface, role) {}

void SurfaceAccessible::showAs(QWidget* surface, QAccessible::Role role) {
    // Installed before the surface can be asked for, so that it gets its role.
    static const bool installed = [] {
        QAccessible::installFactory(&SurfaceAccessible::create);
        return true;
    }();
    Q_UNUSED(installed);
    surface->setProperty(kRoleProperty, static_cast<int>(role));
}

void SurfaceAccessible::leaveOut(QWidget* control) {
    control->setProperty(kLeftOutProperty, true);
}

QAccessibleInterface* SurfaceAccessible::create(const QString& /*className*/, QObject* object) {
    auto* surface = qobject_cast<QWidget*>(object);
    if (surface == nullptr) return nullptr;
    const QVariant role = surface->property(kRoleProperty);
    return role.isValid()
               ? new SurfaceAccessible(surface, static_cast<QAccessible::Role>(role.toInt()))
               : nullptr;
}

QWidgetList SurfaceAccessible::controls() const {
    QWidgetList shown;
    for (QObject* child : widget()->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (control != nullptr && listed(control)) shown.append(control);
    }
    sortAsRead(shown);
    return shown;
}

int SurfaceAccessible::childCount() const {
    return static_cast<int>(controls().size());
}

QAccessibleInterface* SurfaceAccessible::child(int index) const {
    const QWidgetList shown = controls();
    if (index < 0 || index >= shown.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(shown.at(index));
}

int SurfaceAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (child == nullptr) return -1;
    return static_cast<int>(controls().indexOf(qobject_cast<QWidget*>(child->object())));
}

}  // namespace shell
