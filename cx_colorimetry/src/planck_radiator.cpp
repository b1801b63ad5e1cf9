// Planck's law, CIE 15:2004 Appendix E, with c2 = 1.4388e-2 m·K. The first
// radiation constant is dropped: every user normalises.
#include "planck_radiator.h"

#include <cmath>

namespace cx {

double planckRadiator(double wavelengthNm, double kelvin) noexcept {
    const double micrometres = wavelengthNm * 1e-3;
    const double c2 = kSecondRadiationConstant * 1e6; // µm·K
    // expm1 keeps the value accurate at high temperatures, where c2/λT is small.
    return 1.0 / (std::pow(micrometres, 5) * std::expm1(c2 / (micrometres * kelvin)));
}

} // namespace cx
