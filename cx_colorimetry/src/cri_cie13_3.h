// Colour rendering indices by CIE 13.3-1995.
#pragma once

#include <array>
#include <optional>

#include "spectral_grid.h"

namespace cx {

inline constexpr int kTestColourSamples = 14;
// Reference illuminants exist from the lowest Planckian temperature the CCT
// search gives up to the end of CIE daylight.
inline constexpr double kCriMinReferenceCct = 1000.0;
inline constexpr double kCriMaxReferenceCct = 25000.0;
// A reference below this CCT is a Planckian radiator, at and above it CIE daylight.
inline constexpr double kDaylightReferenceFromCct = 5000.0;

struct ColourRendering {
    double ra;                                      // general index, mean of R1..R8
    std::array<double, kTestColourSamples> special; // R1..R14
};

// Indices of a test source against the reference illuminant of referenceCct.
// Empty when the CCT is outside the reference range or the source has no
// luminance.
std::optional<ColourRendering> criCie13_3(Spectrum source, double referenceCct) noexcept;

} // namespace cx
