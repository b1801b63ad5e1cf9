// Chromaticity coordinates from tristimulus values.
#pragma once

#include <optional>

#include "tristimulus.h"

namespace cx {

enum class ChromaticitySystem { Cie1931_xy, Cie1960_uv, Cie1976_uv };

struct Chromaticity {
    double first;  // x, u or u'
    double second; // y, v or v'
};

// Empty when the denominator of the system is not positive or the result is
// not finite.
std::optional<Chromaticity> chromaticity(const Xyz &xyz, ChromaticitySystem system) noexcept;

} // namespace cx
