// Dominant (or complementary) wavelength and excitation purity.
#pragma once

#include <optional>

namespace cx {

// Achromatic reference: the equal-energy illuminant E.
inline constexpr double kWhiteX = 1.0 / 3.0;
inline constexpr double kWhiteY = 1.0 / 3.0;

struct DominantWavelength {
    double wavelengthNm;
    // Excitation purity; negative when wavelengthNm is the complementary
    // wavelength of a colour on the purple side.
    double purity;
};

// From CIE 1931 x, y. Empty for non-finite input and at the white point.
std::optional<DominantWavelength> dominantWavelengthCie15(double x, double y) noexcept;

} // namespace cx
