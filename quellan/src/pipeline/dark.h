// Auto-dark fix-ups. With auto-dark on, the camera subtracts each frame's
// optical-black average (the sensor's dark level) from its pixels, which
// leaves dim pixels at or below zero; the corrections after this step treat
// values at or below 1e-7 as no signal.
#pragma once

#include <span>

namespace quellan {

// What a zero in column 0 becomes.
inline constexpr double FirstColumnFloor = 0.1;

// In column order: a negative value becomes its absolute value; a zero takes
// the (already fixed) value of the column before it, or FirstColumnFloor in
// column 0; a NaN stays NaN.
void FixDarkLevel(std::span<double> Spectrum);

} // namespace quellan
