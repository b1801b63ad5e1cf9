// What assistive tools do to the controls, as AT-SPI asks Qt for it: the
// actions and values of a control's accessible interface, never a click.
#pragma once

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QTest>
#include <QVariant>
#include <QWidget>

namespace lumeris::test {

inline QAccessibleInterface &Accessible(QObject &Control) {
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&Control);
    if (!a) qFatal("%s has no accessible interface", qPrintable(Control.objectName()));
    return *a;
}

// Runs one of the control's accessible actions; false when it has none such.
inline bool DoAccessibleAction(QObject &Control, const QString &Action) {
    QAccessibleActionInterface *actions = Accessible(Control).actionInterface();
    if (!actions || !actions->actionNames().contains(Action)) return false;
    actions->doAction(Action);
    return true;
}

// The "Toggle" action of a check box, radio button or check-style button.
inline bool AccessibleToggle(QObject &Control) {
    return DoAccessibleAction(Control, QAccessibleActionInterface::toggleAction());
}

// Sets a value as a screen reader's value control does.
inline bool SetAccessibleValue(QObject &Control, const QVariant &Value) {
    QAccessibleValueInterface *value = Accessible(Control).valueInterface();
    if (!value) return false;
    value->setCurrentValue(Value);
    return true;
}

} // namespace lumeris::test
