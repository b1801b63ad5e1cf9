// CIE 1931 x, y (CIE 15:2004 7.3), CIE 1960 UCS u, v (CIE 15:2004 8.1, used
// for CCT and CIE 13.3) and CIE 1976 UCS u', v' (ISO/CIE 11664-5).
#include "chromaticity.h"

#include <cmath>

namespace cx {

std::optional<Chromaticity> chromaticity(const Xyz &xyz, ChromaticitySystem system) noexcept {
    Chromaticity c{};
    double denominator = 0.0;
    switch (system) {
    case ChromaticitySystem::Cie1931_xy:
        denominator = xyz.X + xyz.Y + xyz.Z;
        c = {xyz.X / denominator, xyz.Y / denominator};
        break;
    case ChromaticitySystem::Cie1960_uv:
        denominator = xyz.X + 15.0 * xyz.Y + 3.0 * xyz.Z;
        c = {4.0 * xyz.X / denominator, 6.0 * xyz.Y / denominator};
        break;
    case ChromaticitySystem::Cie1976_uv:
        denominator = xyz.X + 15.0 * xyz.Y + 3.0 * xyz.Z;
        c = {4.0 * xyz.X / denominator, 9.0 * xyz.Y / denominator};
        break;
    }
    // An overflowed sum would turn every ratio into 0 and pass for a colour.
    if (!(denominator > 0.0) || !std::isfinite(denominator) || !std::isfinite(c.first) || !std::isfinite(c.second)) {
        return std::nullopt;
    }
    return c;
}

} // namespace cx
