// CIE daylight illuminants (D series) at a correlated colour temperature.
#pragma once

#include <optional>

namespace cx {

inline constexpr double kDaylightMinCct = 4000.0;
inline constexpr double kDaylightMaxCct = 25000.0;

// The weights of S1 and S2 in S = S0 + M1 S1 + M2 S2.
struct DaylightWeights {
    double m1;
    double m2;
};

// Empty when the CCT (K) is outside 4000-25000 K or not finite.
std::optional<DaylightWeights> daylightWeights(double cct) noexcept;

// Relative spectral power at a whole wavelength in 360-830 nm.
double daylightSpectralPower(const DaylightWeights &weights, int wavelengthNm) noexcept;

} // namespace cx
