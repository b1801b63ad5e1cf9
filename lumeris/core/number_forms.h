// Number texts of the application's own exports and views, beside the
// file forms of kv_real_text.h (FormatScientific23, FormatGeneral15). All
// of them write "." as the decimal separator; a view that shows the user's
// separator swaps it in with WithDecimalSeparator.
#pragma once

#include "kv_real_text.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lumeris {

// The general form with Precision significant digits (kv_real_text.h).
using kv::FormatGeneral;

// The data table's form: six significant digits, two exponent digits.
inline std::string FormatTableValue(double Value) { return FormatGeneral(Value, 6, 2); }

// Fixed notation with Digits decimals, rounded to whichever keeps fewer
// digits: Digits decimals or Precision significant digits; the decimals
// beyond those digits are zeros. FormatFixed(0.012345678912, 10, 9) is
// "0.012345679", FormatFixed(123.456789012345, 10, 9) is "123.456789000".
// Values of 10^Precision and above take FormatGeneral's form.
std::string FormatFixed(double Value, int Precision, int Digits);

// The pattern "0.0#E+00": two or three significant digits and a signed
// exponent of at least two digits: 0.5 is "5.0E-01", 0.0123 is "1.23E-02".
std::string FormatScientific0_0(double Value);

// Irradiance and illuminance: the general form above 1, otherwise the
// pattern "0.0#E+00".
std::string FormatIrradianceValue(double Value);

// A number by a picture of digits, as the program's formats give them: "0"
// marks a digit always shown, "#" one shown only when not a trailing zero,
// at most one "."; "0.0" gives 82.5, "0.###" 0.5 or 12.346, ".###" .5 (no
// integer digit when the integer part is 0). Rounded to the picture's
// decimals, halves to even; always "." (the calibration tools' grids are
// exported and read back). Anything else in Pattern throws
// std::invalid_argument. NaN and infinities are "NAN", "INF", "-INF".
std::string FormatPattern(double Value, std::string_view Pattern);

// The picture "0.00000000E-00" of the ETC fit's coefficients: nine
// significant digits and an exponent of at least two digits that carries
// only a minus sign: 1.23450000E03, -4.56000000E-05, 0.00000000E00.
std::string FormatCoefficient(double Value);

// Text with its "." replaced by Separator (a number text has at most one).
std::string WithDecimalSeparator(std::string Text, char Separator);

} // namespace lumeris
