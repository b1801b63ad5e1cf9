// Spectral power of a Planckian (black-body) radiator.
#pragma once

namespace cx {

// Second radiation constant, ITS-90 value used by CIE 15 (m·K).
inline constexpr double kSecondRadiationConstant = 1.4388e-2;

// Relative spectral exitance at a wavelength (nm) and temperature (K):
// λ^-5 / (exp(c2 / λT) - 1), with λ in µm. Only ratios are meaningful.
double planckRadiator(double wavelengthNm, double kelvin) noexcept;

} // namespace cx
