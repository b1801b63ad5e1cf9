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

// The general form with Precision significant digits (1..17, else
// std::invalid_argument): fixed notation for decimal exponents
// -5 < e < Precision, otherwise "E" notation whose exponent has no "+" and
// at least MinExponentDigits digits. Trailing zeros are dropped.
// FormatGeneral(1.5e-6, 6, 2) is "1.5E-06", FormatGeneral(372.1584, 6, 2) is
// "372.158". NaN and infinities are "NAN", "INF" and "-INF".
std::string FormatGeneral(double Value, int Precision, int MinExponentDigits);

// The general form of the system's files: FormatGeneral(Value, 15, 0), e.g.
// "0.5", "320.5", "1.5E-5", "2.5E20".
std::string FormatGeneral15(double Value);

// |Value| correctly rounded to Count significant digits (1..17): the digits
// (no dot) and the decimal exponent of the first one; "0" and 0 for zero.
// Value is finite.
struct RoundedDigits {
    std::string Digits;
    int Exponent = 0;
};
RoundedDigits RoundToDigits(double Value, int Count);

// Appends an exponent: "-" when negative, "+" when PlusSign and not, then at
// least MinDigits digits.
void AppendExponent(std::string &Out, int Exponent, int MinDigits, bool PlusSign);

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
