// The exported C interface: each function checks its arguments, computes,
// and on any failure sets every output it was given to 0 and returns
// CX_FAILED, since callers read the outputs and not always the result.
#include "cx_colorimetry.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "cct_ohno2013.h"
#include "chromaticity.h"
#include "cielab.h"
#include "cri_cie13_3.h"
#include "dominant_wavelength.h"
#include "photometry.h"
#include "standard_illuminants.h"
#include "tristimulus.h"

namespace {

using namespace cx;

// A spectrum the colour functions can use: present, finite, not all zero.
std::optional<Spectrum> usableSpectrum(const double *values) {
    // Null is the one bad pointer that can be detected here. The array length can't be checked, so
    // the caller must supply kSamples readable doubles.
    if (values == nullptr) {
        return std::nullopt;
    }
    const Spectrum spectrum(values, kSamples);
    bool anyNonZero = false;
    // The loop visits the whole spectrum even after a nonzero sample turns up, because a NaN or an
    // infinity further on must still reject it. Negative samples pass, so later steps can still
    // meet a tristimulus sum that is not positive.
    for (double v : spectrum) {
        if (!std::isfinite(v)) {
            return std::nullopt;
        }
        anyNonZero = anyNonZero || v != 0.0;
    }
    if (!anyNonZero) {
        return std::nullopt;
    }
    return spectrum;
}

// Turns the C code into the internal enum. An unknown code gives an empty optional, which the
// exported functions test together with their other arguments.
std::optional<Observer> observerOf(std::int32_t code) {
    switch (code) {
    case CX_OBSERVER_CIE1931_2DEG: return Observer::Cie1931_2deg;
    case CX_OBSERVER_CIE1964_10DEG: return Observer::Cie1964_10deg;
    default: return std::nullopt;
    }
}

std::optional<ChromaticitySystem> systemOf(std::int32_t code) {
    switch (code) {
    case CX_SYSTEM_CIE1931_XY: return ChromaticitySystem::Cie1931_xy;
    case CX_SYSTEM_CIE1960_UV: return ChromaticitySystem::Cie1960_uv;
    case CX_SYSTEM_CIE1976_UV: return ChromaticitySystem::Cie1976_uv;
    default: return std::nullopt;
    }
}

// Zeroes each output that is present and reports failure.
template <typename... T> std::int32_t fail(T *...outputs) {
    ((outputs != nullptr ? void(*outputs = T{}) : void()), ...);
    // Returning the code from here lets a caller zero its outputs and leave in one statement,
    // return fail(...).
    return CX_FAILED;
}

// fail() clears one element per pointer, which would leave R2..R14 stale, so the array is cleared
// here in full and only ra is passed on.
std::int32_t failIndices(double *ra, double *special) {
    if (special != nullptr) {
        for (int i = 0; i < CX_SPECIAL_CRI_COUNT; ++i) {
            special[i] = 0.0;
        }
    }
    return fail(ra);
}

// 10000 x value to the nearest integer, halves to even; empty when it does
// not fit an int32_t.
std::optional<std::int32_t> tenThousandths(double value) {
    // nearbyint follows the current floating-point rounding mode. Halves go to even in the default
    // mode: a scaled 2.5 gives 2 and 3.5 gives 4.
    const double scaled = std::nearbyint(value * 10000.0);
    // The test is written as a negated range so that a NaN, which fails both comparisons, is
    // rejected too. It must precede the cast, since converting an out-of-range double to an
    // integer is undefined. The largest value that fits is 214748.3647.
    if (!(scaled >= std::numeric_limits<std::int32_t>::min() && scaled <= std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(scaled);
}

// The reference for a CCT the search found: one that it puts above the end
// of CIE daylight by no more than its accuracy is taken as that end, so a
// source at exactly the end still has its reference.
double referenceCctOf(double foundCct) {
    // With the end at 25000 K and an accuracy of 1 K, 25000.6 becomes 25000, while 25001.5 is
    // passed on unchanged.
    const bool justAbove = foundCct > kCriMaxReferenceCct && foundCct <= kCriMaxReferenceCct + kCctAccuracy;
    return justAbove ? kCriMaxReferenceCct : foundCct;
}

// Writes through ra and special without testing them on success, so both callers check them for
// null first.
std::int32_t renderingIndices(Spectrum spectrum, double referenceCct, double *ra, double *special) {
    const auto indices = criCie13_3(spectrum, referenceCct);
    if (!indices) {
        return failIndices(ra, special);
    }
    *ra = indices->ra;
    for (int i = 0; i < CX_SPECIAL_CRI_COUNT; ++i) {
        special[i] = indices->special[i];
    }
    return CX_OK;
}

} // namespace

extern "C" {

std::int32_t CX_CIEChromaticityCoords(const double *spectrum, std::int32_t system, std::int32_t observer, double *first,
                                      double *second) noexcept {
    const auto s = usableSpectrum(spectrum);
    const auto chosenSystem = systemOf(system);
    const auto chosenObserver = observerOf(observer);
    // The optionals may be dereferenced only after this test. The outputs may themselves be null
    // here, which fail() tolerates.
    if (!s || !chosenSystem || !chosenObserver || first == nullptr || second == nullptr) {
        return fail(first, second);
    }
    // Empty when X + Y + Z is not positive, which a finite spectrum with negative samples can
    // still cause.
    const auto c = chromaticity(tristimulus(*s, *chosenObserver), *chosenSystem);
    if (!c) {
        return fail(first, second);
    }
    *first = c->first;
    *second = c->second;
    return CX_OK;
}

std::int32_t CX_CIECCT(const double *spectrum, double *cct, std::int32_t method) noexcept {
    const auto s = usableSpectrum(spectrum);
    if (!s || cct == nullptr || method != CX_CCT_OHNO2013) {
        return fail(cct);
    }
    // This overload reduces the spectrum to its 2° CIE 1960 u, v and then runs the same search
    // that CX_CIECCT2 calls directly.
    const auto result = cctOhno2013(*s);
    if (!result) {
        return fail(cct);
    }
    *cct = result->cct;
    return CX_OK;
}

std::int32_t CX_CIECCT2(double u, double v, double *cct, std::int32_t method) noexcept {
    if (cct == nullptr || method != CX_CCT_OHNO2013) {
        return fail(cct);
    }
    // u and v need no check beforehand, because the search itself returns empty for a NaN or an
    // infinity.
    const auto result = cctOhno2013(u, v);
    if (!result) {
        return fail(cct);
    }
    *cct = result->cct;
    return CX_OK;
}

std::int32_t CX_CIECRI(const double *spectrum, double *ra, double *special, std::int32_t method) noexcept {
    const auto s = usableSpectrum(spectrum);
    if (!s || ra == nullptr || special == nullptr || method != CX_CRI_CIE13_3) {
        return failIndices(ra, special);
    }
    // The CCT search accepts sources up to kMaxCct, well above the end of the reference range, so
    // a source can have a valid CCT and still get no indices.
    const auto cct = cctOhno2013(*s);
    if (!cct) {
        return failIndices(ra, special);
    }
    return renderingIndices(*s, referenceCctOf(cct->cct), ra, special);
}

std::int32_t CX_CIECRIwCCT(const double *spectrum, double cct, double *ra, double *special,
                           std::int32_t method) noexcept {
    const auto s = usableSpectrum(spectrum);
    if (!s || ra == nullptr || special == nullptr || method != CX_CRI_CIE13_3) {
        return failIndices(ra, special);
    }
    // The caller's CCT is used exactly as given. The allowance of referenceCctOf covers search
    // error only, so 25000.5 is not pulled back to 25000 here.
    return renderingIndices(*s, cct, ra, special);
}

std::int32_t CX_CIE1976Lab(const double *spectrum, std::int32_t illuminant, std::int32_t observer, std::int32_t *l_star,
                           std::int32_t *a_star, std::int32_t *b_star, std::int32_t *illuminant_x,
                           std::int32_t *illuminant_y) noexcept {
    const auto s = usableSpectrum(spectrum);
    const auto chosenObserver = observerOf(observer);
    const auto power = illuminantSpectrum(illuminant);
    if (!s || !chosenObserver || !power || l_star == nullptr || a_star == nullptr || b_star == nullptr ||
        illuminant_x == nullptr || illuminant_y == nullptr) {
        return fail(l_star, a_star, b_star, illuminant_x, illuminant_y);
    }
    // The light leaving the sample is the illuminant's power times the reflectance or
    // transmittance factor, wavelength by wavelength.
    SpectrumBuffer reflected;
    for (int i = 0; i < kSamples; ++i) {
        reflected[i] = (*power)[i] * (*s)[i];
    }
    // Sample and white must be summed with the same observer. A factor of 1.0 throughout then
    // makes both equal, giving L* = 100 and a* = b* = 0, reported as 1000000, 0 and 0.
    const Lab lab = cielab(tristimulus(reflected, *chosenObserver), tristimulus(*power, *chosenObserver));
    // The reported illuminant x, y stay on the 2° observer even when the 10° one is chosen, so the
    // white used for L*a*b* can't be reused here.
    const auto white = chromaticity(tristimulus(*power, Observer::Cie1931_2deg), ChromaticitySystem::Cie1931_xy);
    if (!white) {
        return fail(l_star, a_star, b_star, illuminant_x, illuminant_y);
    }
    // All five values are converted before an output is written, so one that doesn't fit fails the
    // call without leaving a partial result.
    const auto l = tenThousandths(lab.l);
    const auto a = tenThousandths(lab.a);
    const auto b = tenThousandths(lab.b);
    const auto x = tenThousandths(white->first);
    const auto y = tenThousandths(white->second);
    if (!l || !a || !b || !x || !y) {
        return fail(l_star, a_star, b_star, illuminant_x, illuminant_y);
    }
    *l_star = *l;
    *a_star = *a;
    *b_star = *b;
    *illuminant_x = *x;
    *illuminant_y = *y;
    return CX_OK;
}

std::int32_t CX_CIE1931DominantWavelength(double x, double y, double *wavelength, double *purity) noexcept {
    if (wavelength == nullptr || purity == nullptr) {
        return fail(wavelength, purity);
    }
    // The purity's sign is passed through unchanged: negative means the wavelength is the
    // complementary one.
    const auto result = dominantWavelengthCie15(x, y);
    if (!result) {
        return fail(wavelength, purity);
    }
    *wavelength = result->wavelengthNm;
    *purity = result->purity;
    return CX_OK;
}

// There is no status code here, so a wavelength outside 360..830 nm simply reads as 0.
double CX_VLambda(std::int32_t wavelength_nm) noexcept { return photopicEfficiency(wavelength_nm); }

double CX_KmaxLuminousEfficacy(void) noexcept { return kMaxLuminousEfficacy; }

} // extern "C"
