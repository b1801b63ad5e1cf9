// What assistive tools (AT-SPI through Qt's accessibility interface) are
// told about controls whose Qt defaults mislead them: a combo box named by
// its accessible name and set through its value as a choice from its list
// is, a widget's role and press action, and a slider read and set in the
// quantity its steps stand for.
#pragma once

#include <QAccessible>
#include <QString>

#include <functional>

class QAbstractSlider;
class QWidget;

namespace lumeris {

// Lets assistive tools name every combo box by its accessible name (Qt on
// Linux names a combo box by its current text) and choose an item by the
// combo's value, the item's index. Idempotent.
void UseAccessibleComboBoxes();

// The role Control has for assistive tools, and what its press action does
// (none without Press).
void SetAccessibleRole(QWidget &Control, QAccessible::Role Role, std::function<void()> Press = {});

// Assistive tools read and set Slider in the quantity one step stands for
// (PerStep, asked each time, as the steps may change), and read its value
// as Text gives it.
void SetAccessibleQuantity(QAbstractSlider &Slider, std::function<double()> PerStep,
                           std::function<QString(double)> Text);

} // namespace lumeris
