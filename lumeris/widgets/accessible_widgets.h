// What assistive tools (AT-SPI through Qt's accessibility interface) are
// told about controls whose Qt defaults mislead them: a combo box named by
// its accessible name that reads its current item, a widget's role and
// press action, and a slider read and set in the quantity its steps stand
// for.
#pragma once

#include <QAccessible>
#include <QString>

#include <functional>

class QAbstractSlider;
class QWidget;

namespace lumeris {

// Lets assistive tools name every combo box by its accessible name (Qt on
// Linux names a combo box by its current text) and read its current item
// as its value text and as the selected item of its list. Idempotent.
void UseAccessibleComboBoxes();

// The role Control has for assistive tools, and what its press action does
// (none without Press).
void SetAccessibleRole(QWidget &Control, QAccessible::Role Role, std::function<void()> Press = {});

// Assistive tools read and set Slider in the quantity one step stands for
// (PerStep, asked each time, as the steps may change), and read its value
// as Text gives it. Where the steps overshoot the largest quantity (Largest,
// when given), the last step stands for that.
void SetAccessibleQuantity(QAbstractSlider &Slider, std::function<double()> PerStep,
                           std::function<QString(double)> Text, std::function<double()> Largest = {});

} // namespace lumeris
