/*
 * Keeps a spin box on odd values: validation holds back even text, and fixup, which Qt calls when
 * editing ends, rounds it.
 */
#include "odd_spin_box.h"

#include "smooth_setting_rules.h"

#include <algorithm>

namespace lumeris {

TOddSpinBox::TOddSpinBox(QWidget *Parent) : QSpinBox(Parent) {
    setRange(MinSmoothWindow, MaxSmoothWindow);
    setSingleStep(2);
}

void TOddSpinBox::SetOddValue(int Value) { setValue(std::clamp(AllowedWindow(Value), minimum(), maximum())); }

QValidator::State TOddSpinBox::validate(QString &Text, int &Pos) const {
    const QValidator::State state = QSpinBox::validate(Text, Pos);
    // Intermediate rather than Invalid keeps the keystroke: an 8 stays in the editor until fixup
    // turns it into 9.
    if (state == QValidator::Acceptable && valueFromText(Text) % 2 == 0) return QValidator::Intermediate;
    return state;
}

void TOddSpinBox::fixup(QString &Input) const {
    bool ok = false;
    const int value = Input.toInt(&ok);
    if (ok) Input = textFromValue(std::clamp(AllowedWindow(value), minimum(), maximum()));
}

} // namespace lumeris
