// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessibleWidget>

namespace shell {

class LabelControl;

// What a screen reader learns of a LabelControl: the role the control was given (a plain text
// or picture without one), its accessible name or else its caption, whether a page tab's page
// is shown, and a press action that clicks it wherever the keyboard reaches it.
class LabelControlAccessible : public QAccessibleWidget {
  public:
    explicit LabelControlAccessible(LabelControl* control);

    // The factory that QAccessible asks for every object; it answers for LabelControls only.
    static QAccessibleInterface* create(const QString& className, QObject* object);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

  private:
    LabelControl* control() const;
    bool acts() const;
};

}  // namespace shell
