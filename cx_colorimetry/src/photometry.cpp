// Photopic luminous efficiency V(λ), CIE 1924 as tabulated at 1 nm in
// CIE S 010:2004 / ISO 23539:2005, and Km. Outside 360-830 nm V(λ) is below
// 4e-6 of its peak and counts as 0.
#include "photometry.h"

#include "datasets/cie_tables.h"
#include "spectral_grid.h"

namespace cx {

double photopicEfficiency(int wavelengthNm) noexcept {
    if (wavelengthNm < kFirstNm || wavelengthNm > kLastNm) {
        return 0.0;
    }
    return data::kPhotopicVLambda1924[sampleIndex(wavelengthNm)][0];
}

} // namespace cx
