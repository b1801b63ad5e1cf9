// Correlated colour temperature and Duv by Ohno's 2013 method.
#pragma once

#include <optional>

#include "spectral_grid.h"

namespace cx {

inline constexpr double kMinCct = 1000.0;
inline constexpr double kMaxCct = 100000.0;
// CIE 15:2004 9.5: beyond this distance from the Planckian locus a CCT
// should not be given.
inline constexpr double kMaxDuv = 0.05;
// How far a result may lie from the true CCT of a Planckian source of up to
// 25000 K (the search itself stays within 0.2 K).
inline constexpr double kCctAccuracy = 1.0;

struct CctDuv {
    double cct; // K
    double duv; // signed distance from the Planckian locus in the CIE 1960 UCS, + above
};

// From CIE 1960 UCS u, v. Empty when the result lies outside
// kMinCct..kMaxCct, when |Duv| exceeds kMaxDuv, or for non-finite input.
std::optional<CctDuv> cctOhno2013(double u, double v) noexcept;

// From a spectrum, through its CIE 1931 2° tristimulus values.
std::optional<CctDuv> cctOhno2013(Spectrum spectrum) noexcept;

} // namespace cx
