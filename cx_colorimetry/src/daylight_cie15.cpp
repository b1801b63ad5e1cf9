// CIE daylight, CIE 15:2004 3.1 (also CIE 015:2018 4.1.2):
//   x_D from the CCT (two ranges), y_D = -3 x_D² + 2.870 x_D - 0.275,
//   M1, M2 from x_D, y_D, rounded to three decimals as CIE 15 directs so that
//   the tabulated D series is reproduced, S = S0 + M1 S1 + M2 S2 with the
//   components interpolated linearly between their 5 nm values.
// The CCT is on the current temperature scale (c2 = 1.4388e-2 m·K): D65 is
// the daylight of 6504 K.
#include "daylight_cie15.h"

#include <cmath>

#include "datasets/cie_tables.h"
#include "spectral_grid.h"

namespace cx {

namespace {

constexpr int kComponentStepNm = 5;

double roundTo3Decimals(double value) { return std::round(value * 1000.0) / 1000.0; }

// S at a 5 nm row; combining before interpolating equals interpolating each
// component, since both are linear.
double powerAtRow(int row, const DaylightWeights &weights) {
    const auto &s = data::kDaylightComponents[row];
    return s[0] + weights.m1 * s[1] + weights.m2 * s[2];
}

} // namespace

std::optional<DaylightWeights> daylightWeights(double cct) noexcept {
    if (!(cct >= kDaylightMinCct && cct <= kDaylightMaxCct)) {
        return std::nullopt;
    }
    const double t = cct;
    const double xD = t <= 7000.0 ? -4.6070e9 / (t * t * t) + 2.9678e6 / (t * t) + 0.09911e3 / t + 0.244063
                                  : -2.0064e9 / (t * t * t) + 1.9018e6 / (t * t) + 0.24748e3 / t + 0.237040;
    const double yD = -3.0 * xD * xD + 2.870 * xD - 0.275;
    const double m = 0.0241 + 0.2562 * xD - 0.7341 * yD;
    return DaylightWeights{roundTo3Decimals((-1.3515 - 1.7703 * xD + 5.9114 * yD) / m),
                           roundTo3Decimals((0.0300 - 31.4424 * xD + 30.0717 * yD) / m)};
}

double daylightSpectralPower(const DaylightWeights &weights, int wavelengthNm) noexcept {
    const int offset = wavelengthNm - kFirstNm;
    const int row = offset / kComponentStepNm;
    const int within = offset % kComponentStepNm;
    const double lower = powerAtRow(row, weights);
    if (within == 0) {
        return lower;
    }
    const double upper = powerAtRow(row + 1, weights);
    return lower + (upper - lower) * within / kComponentStepNm;
}

} // namespace cx
