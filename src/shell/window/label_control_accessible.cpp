// SPDX-License-Identifier: MIT
#include "window/label_control_accessible.h"

#include <QTimer>

#include "window/label_control.h"

namespace shell {
namespace {

// How long a press through the accessibility action waits for its answer to leave.
constexpr std::chrono::milliseconds kAnswerFirst{250};

}  // namespace

LabelControlAccessible::LabelControlAccessible(LabelControl* control)
    : QAccessibleWidget(control) {}

QAccessibleInterface* LabelControlAccessible::create(const QString& /*className*/,
                                                     QObject* object) {
    auto* control = qobject_cast<LabelControl*>(object);
    return control != nullptr ? new LabelControlAccessible(control) : nullptr;
}

LabelControl* LabelControlAccessible::control() const {
    return static_cast<LabelControl*>(widget());
}

// The keyboard reaches it, and a click does something there.
bool LabelControlAccessible::acts() const {
    return control()->focusPolicy() != Qt::NoFocus;
}

QAccessible::Role LabelControlAccessible::role() const {
    if (control()->accessibleRole() != QAccessible::NoRole) return control()->accessibleRole();
    return control()->text().isEmpty() ? QAccessible::Graphic : QAccessible::StaticText;
}

QString LabelControlAccessible::text(QAccessible::Text kind) const {
    const QString given = QAccessibleWidget::text(kind);
    if (kind == QAccessible::Name && given.isEmpty()) return control()->text();
    return given;
}

QAccessible::State LabelControlAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    switch (role()) {
        case QAccessible::PageTab:
            state.selectable = true;
            state.selected = control()->isSelected();
            break;
        case QAccessible::Link:
            state.linked = true;
            break;
        default:
            break;
    }
    return state;
}

QStringList LabelControlAccessible::actionNames() const {
    QStringList names = QAccessibleWidget::actionNames();
    if (acts()) names.prepend(pressAction());
    return names;
}

void LabelControlAccessible::doAction(const QString& actionName) {
    if (actionName == pressAction() && acts()) {
        // After the answer: the click may end the program ("Esci"), and the screen reader that
        // asked must hear that the press was done, not that the program has gone. The answer is
        // written to the bus by QtDBus's own thread, so the click waits a moment past this
        // turn of the loop as well: on a loaded machine that thread may not have run yet.
        QTimer::singleShot(kAnswerFirst, control(), &LabelControl::click);
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

}  // namespace shell
