// CIE 1976 L*a*b*, CIE 15:2004 8.2.1 / ISO/CIE 11664-4, with the linear
// segment of f(t) for t <= (6/29)^3.
#include "cielab.h"

#include <cmath>

namespace cx {

namespace {

double f(double t) {
    constexpr double delta = 6.0 / 29.0;
    return t > delta * delta * delta ? std::cbrt(t) : t / (3.0 * delta * delta) + 4.0 / 29.0;
}

} // namespace

Lab cielab(const Xyz &sample, const Xyz &white) noexcept {
    const double fx = f(sample.X / white.X);
    const double fy = f(sample.Y / white.Y);
    const double fz = f(sample.Z / white.Z);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

} // namespace cx
