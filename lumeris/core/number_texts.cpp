/*
 * Formats numbers through locale-free helpers and puts in the user's decimal separator as the last
 * step; rounding to three digits goes through text and back.
 */
#include "number_texts.h"

#include "cell_numbers.h"
#include "number_forms.h"

#include "kv_real_text.h"

#include <cmath>
#include <stdexcept>

namespace lumeris {

QString GeneralText(double Value) { return WithUserDecimalPoint(kv::FormatGeneral15(Value)); }

QString PatternText(double Value, std::string_view Pattern) {
    return WithUserDecimalPoint(FormatPattern(Value, Pattern));
}

double ThreeSignificantDigits(double Value) {
    if (!std::isfinite(Value)) throw std::domain_error("not a finite number: " + kv::FormatGeneral15(Value));
    // This text skips WithUserDecimalPoint, so no decimal comma reaches ParseReal.
    return *kv::ParseReal(FormatScientific0_0(Value));
}

} // namespace lumeris
