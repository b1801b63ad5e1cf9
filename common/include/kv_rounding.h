// Rounding as the whole system does it: to nearest, halves to the even
// neighbour.
#pragma once

#include <cstdint>

namespace kv {

// x to the nearest integer, halves to even. NaN, infinities and values
// beyond the int64 range throw std::out_of_range instead of converting.
std::int64_t Round(double x);

// RoundTo accepts Digits in -RoundToDigitsLimit..RoundToDigitsLimit.
inline constexpr int RoundToDigitsLimit = 37;

// x rounded to a multiple of 10^Digits, halves to even: Digits -3 keeps
// three decimals, Digits 2 rounds to hundreds. Computed in extended
// precision, where x * 10^-Digits is exact down to four decimals, so a
// decimal tie is seen as one; the result is the double nearest to the
// rounded decimal. Digits outside the limit
// throw std::out_of_range; NaN and infinities come back unchanged.
double RoundTo(double x, int Digits);

} // namespace kv
