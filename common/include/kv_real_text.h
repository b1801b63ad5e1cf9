// Text forms of numbers in the system's own files. They never depend on the
// process locale: the decimal separator is always ".", whatever
// setlocale() the host has called.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

// Width of FormatScientific23's text.
inline constexpr std::size_t Scientific23Width = 23;

// The fixed scientific form of real-array text files and spectrum data
// files: a sign position (blank, or "-" for negative values), one digit,
// ".", 14 digits, "E", the exponent's sign and four exponent digits, e.g.
// " 1.23450000000000E+0003" and "-2.50000000000000E-0001". Zero (also -0)
// has a blank sign. NaN and infinities are written "NAN", "INF" and "-INF",
// padded on the left to the same 23 characters.
std::string FormatScientific23(double Value);

// The general form (at most 15 significant digits, no trailing zeros):
// fixed notation for decimal exponents -5 < e < 15, otherwise "E" notation
// with an exponent that has no "+" and no leading zeros, e.g. "0.5", "320.5",
// "1.5E-5", "2.5E20". NaN and infinities are "NAN", "INF" and "-INF".
std::string FormatGeneral15(double Value);

// Reads a whole text as one real, or nothing when it is not one. Blanks
// around the number are allowed, as are a leading "+" and the tokens NAN,
// INF (any case, INF with a sign). Refused: an empty text, a ",", hex
// floats, any other character, and values too large for a double (values
// too small for one become zero), but for the largest double's own 15-digit
// text and what lies below it, which read as the largest double. Callers
// that must not take non-finite values (calibration data) check
// std::isfinite on the result.
std::optional<double> ParseReal(std::string_view Text);

// Reads a whole text as one int32, or nothing: blanks around it, an optional
// sign, then decimal digits, or hexadecimal digits after "$" or "0x" (up to
// 8 of them; $FFFFFFFF is -1). Out-of-range values are refused.
std::optional<std::int32_t> ParseInteger(std::string_view Text);

} // namespace kv
