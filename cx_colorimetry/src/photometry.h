// Photometric constants: V(λ) and Km.
#pragma once

namespace cx {

// Maximum luminous efficacy of photopic vision, CIE S 010 / ISO 23539 (lm/W).
inline constexpr double kMaxLuminousEfficacy = 683.0;

// CIE 1924 photopic V(λ) at a whole wavelength; 0 outside 360-830 nm.
double photopicEfficiency(int wavelengthNm) noexcept;

} // namespace cx
