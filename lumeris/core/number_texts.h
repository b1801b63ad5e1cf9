// Numbers as the program's windows and reports show them: in the user's
// decimal separator (QLocale(), the system's unless a test sets another).
// Files and exports use the locale-free forms of kv_real_text.h and
// number_forms.h instead.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace lumeris {

// FormatGeneral15's text (at most 15 significant digits) with the user's
// decimal separator: 0.3127, 2856, 1.5E-5.
QString GeneralText(double Value);

// A number by a picture of digits, as the program's formats give them: "0"
// marks a digit always shown, "#" one shown only when not a trailing zero,
// at most one "."; "0.0" gives 82.5, "0.###" 0.5 or 12.346, ".###" .5 (no
// integer digit when the integer part is 0). Rounded to the picture's
// decimals; the user's decimal separator. Anything else in Pattern throws
// std::invalid_argument. NaN and infinities are "NAN", "INF", "-INF".
QString PatternText(double Value, std::string_view Pattern);

// Value as the picture "0.0#E+00" (FormatScientific0_0) keeps it, read
// back: three significant digits. Throws std::domain_error for NaN and
// infinities, which that picture cannot show.
double ThreeSignificantDigits(double Value);

} // namespace lumeris
