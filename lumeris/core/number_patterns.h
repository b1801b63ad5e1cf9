// Number texts of the calibration tools' grids, which their exports write
// out and their imports read back: always "." as the decimal separator,
// whatever the user's locale, so an exported list reads back as written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumeris {

// The pictures "0.##" and "0.###": at most Decimals decimals (0..15),
// rounded halves to even, trailing zeros and a bare "." dropped: 2345.6,
// 12.346, 3. NaN and infinities are "NAN", "INF" and "-INF".
std::string FormatMaxDecimals(double Value, int Decimals);

// The picture "0.00000000E-00": nine significant digits and an exponent of
// at least two digits that carries only a minus sign: 1.23450000E03,
// -4.56000000E-05, 0.00000000E00.
std::string FormatCoefficient(double Value);

// A grid cell read as a number the way the tools read their cells, or
// std::invalid_argument with the standard conversion message:
// "'abc' is not a valid integer value", "'x' is not a valid floating point
// value". Blanks around the number are allowed.
std::int32_t CellToInteger(std::string_view Text);
double CellToReal(std::string_view Text);

} // namespace lumeris
