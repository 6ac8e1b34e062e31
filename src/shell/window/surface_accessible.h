// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessibleWidget>
#include <QWidgetList>

namespace shell {

// What a screen reader learns of a surface that holds controls (the window, a panel): the role it
// was given, and its controls in the order the eye reads them, row by row from the top and left
// to right within a row, whatever order they were created in to lie above one another. Pictures
// and lines that only decorate are left out, so that a reader does not stop on them.
class SurfaceAccessible : public QAccessibleWidget {
  public:
    SurfaceAccessible(QWidget* surface, QAccessible::Role role);

    // Gives `surface` its role for screen readers.
    static void showAs(QWidget* surface, QAccessible::Role role);
    // Keeps `control` out of the controls its surface lists.
    static void leaveOut(QWidget* control);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

  private:
    static QAccessibleInterface* create(const QString& className, QObject* object);
    QWidgetList controls() const;
};

}  // namespace shell
