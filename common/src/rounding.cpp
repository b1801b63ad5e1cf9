#include "kv_rounding.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace kv {

namespace {

// 10^k by repeated multiplication: exact in extended precision up to 10^27.
long double PowerOfTen(int k) {
    long double p = 1;
    for (int i = 0; i < k; ++i) p *= 10;
    return p;
}

} // namespace

std::int64_t Round(double x) {
    const double r = std::nearbyint(x);
    // 2^63 is exact in a double; the negated form is the int64 minimum.
    constexpr double Limit = 9223372036854775808.0;
    if (!(r >= -Limit && r < Limit))
        throw std::out_of_range("Cannot round " + std::to_string(x) + " to an integer");
    return static_cast<std::int64_t>(r);
}

double RoundTo(double x, int Digits) {
    if (Digits < -RoundToDigitsLimit || Digits > RoundToDigitsLimit)
        throw std::out_of_range("RoundTo digits " + std::to_string(Digits) + " outside -" +
                                std::to_string(RoundToDigitsLimit) + ".." +
                                std::to_string(RoundToDigitsLimit));
    if (!std::isfinite(x) || Digits == 0) return std::nearbyint(x);

    // The extended format's 64-bit mantissa keeps x * 10^k exact for small k,
    // so a decimal tie is seen as a tie; its exponent range never overflows.
    constexpr long double TwoTo53 = 9007199254740992.0L;
    if (Digits < 0) {
        const long double scale = PowerOfTen(-Digits);
        const long double r = std::nearbyint(static_cast<long double>(x) * scale);
        if (std::fabs(r) < TwoTo53 && -Digits <= 22) // both exact as doubles
            return static_cast<double>(r) / static_cast<double>(scale);
        return static_cast<double>(r / scale);
    }
    const long double scale = PowerOfTen(Digits);
    return static_cast<double>(std::nearbyint(static_cast<long double>(x) / scale) * scale);
}

} // namespace kv
