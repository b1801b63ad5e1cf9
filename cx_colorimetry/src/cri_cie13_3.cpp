// Colour rendering of light sources by CIE 13.3-1995:
//   reference: Planckian radiator below 5000 K, CIE daylight at and above;
//   test-colour samples TCS01-TCS14 under test and reference source, both
//   normalised to Y = 100 for the source itself, 2° observer;
//   CIE 1960 u, v; von Kries adaptive shift through c, d (section 5.5);
//   CIE 1964 U*, V*, W* against the reference white; ΔE_i;
//   R_i = 100 - 4.6 ΔE_i, Ra = mean of R1..R8.
// Computed at 5 nm over 380-780 nm, the standard's own interval and data
// spacing; the source is sampled at those wavelengths.
#include "cri_cie13_3.h"

#include <cmath>

#include "chromaticity.h"
#include "datasets/cie_tables.h"
#include "daylight_cie15.h"
#include "planck_radiator.h"

namespace cx {

namespace {

constexpr int kCriFirstNm = 380;
constexpr int kCriStepNm = 5;
constexpr int kCriSamples = 81; // 380..780 nm
constexpr int kSampleCount = kTestColourSamples;
constexpr int kGeneralSampleCount = 8;

using CriSpectrum = std::array<double, kCriSamples>;

constexpr int criWavelength(int k) { return kCriFirstNm + k * kCriStepNm; }

// CIE 1960 UCS u, v (first, second).
using Uv = Chromaticity;

// Colorimetry of one source: its own u, v and those of the 14 samples, with
// the samples' Y, all on the scale Y(source) = 100.
struct SourceColorimetry {
    Uv white;
    std::array<Uv, kSampleCount> sample;
    std::array<double, kSampleCount> sampleY;
};

std::optional<Uv> uvOf(const Xyz &xyz) { return chromaticity(xyz, ChromaticitySystem::Cie1960_uv); }

std::optional<SourceColorimetry> colorimetry(const CriSpectrum &source) {
    const auto &cmf = data::kCmf1931_2deg;
    Xyz white{0.0, 0.0, 0.0};
    std::array<Xyz, kSampleCount> samples{};
    for (int k = 0; k < kCriSamples; ++k) {
        const auto &c = cmf[sampleIndex(criWavelength(k))];
        white.X += source[k] * c[0];
        white.Y += source[k] * c[1];
        white.Z += source[k] * c[2];
        for (int i = 0; i < kSampleCount; ++i) {
            const double power = source[k] * data::kTestColourSamplesCie13_3[k][i];
            samples[i].X += power * c[0];
            samples[i].Y += power * c[1];
            samples[i].Z += power * c[2];
        }
    }
    const auto whiteUv = uvOf(white);
    if (!(white.Y > 0.0) || !whiteUv) {
        return std::nullopt;
    }
    SourceColorimetry result{};
    result.white = *whiteUv;
    for (int i = 0; i < kSampleCount; ++i) {
        const auto uv = uvOf(samples[i]);
        if (!uv) {
            return std::nullopt;
        }
        result.sample[i] = *uv;
        result.sampleY[i] = samples[i].Y * 100.0 / white.Y;
    }
    return result;
}

std::optional<CriSpectrum> referenceIlluminant(double cct) {
    if (!(cct >= kCriMinReferenceCct && cct <= kCriMaxReferenceCct)) {
        return std::nullopt;
    }
    CriSpectrum reference;
    if (cct < kDaylightReferenceFromCct) {
        for (int k = 0; k < kCriSamples; ++k) {
            reference[k] = planckRadiator(criWavelength(k), cct);
        }
        return reference;
    }
    const auto weights = daylightWeights(cct);
    if (!weights) {
        return std::nullopt;
    }
    for (int k = 0; k < kCriSamples; ++k) {
        reference[k] = daylightSpectralPower(*weights, criWavelength(k));
    }
    return reference;
}

double cOf(Uv p) { return (4.0 - p.first - 10.0 * p.second) / p.second; }
double dOf(Uv p) { return (1.708 * p.second + 0.404 - 1.481 * p.first) / p.second; }

struct Uvw {
    double U;
    double V;
    double W;
};

// CIE 1964 U*V*W* of a sample against a white.
Uvw uvwOf(Uv sample, double Y, Uv white) {
    const double W = 25.0 * std::cbrt(Y) - 17.0;
    return {13.0 * W * (sample.first - white.first), 13.0 * W * (sample.second - white.second), W};
}

} // namespace

std::optional<ColourRendering> criCie13_3(Spectrum source, double referenceCct) noexcept {
    const auto referencePower = referenceIlluminant(referenceCct);
    if (!referencePower) {
        return std::nullopt;
    }
    CriSpectrum testPower;
    for (int k = 0; k < kCriSamples; ++k) {
        testPower[k] = source[sampleIndex(criWavelength(k))];
    }
    const auto test = colorimetry(testPower);
    const auto reference = colorimetry(*referencePower);
    if (!test || !reference) {
        return std::nullopt;
    }

    // Von Kries adaptive colour shift of the test samples towards the reference.
    const double cTest = cOf(test->white), dTest = dOf(test->white);
    const double cRef = cOf(reference->white), dRef = dOf(reference->white);
    ColourRendering result{};
    double generalSum = 0.0;
    for (int i = 0; i < kSampleCount; ++i) {
        const double ci = cRef / cTest * cOf(test->sample[i]);
        const double di = dRef / dTest * dOf(test->sample[i]);
        const double denominator = 16.518 + 1.481 * ci - di;
        const Uv adapted{(10.872 + 0.404 * ci - 4.0 * di) / denominator, 5.520 / denominator};

        const Uvw underTest = uvwOf(adapted, test->sampleY[i], reference->white);
        const Uvw underReference = uvwOf(reference->sample[i], reference->sampleY[i], reference->white);
        const double deltaE =
            std::hypot(underTest.U - underReference.U, underTest.V - underReference.V, underTest.W - underReference.W);
        result.special[i] = 100.0 - 4.6 * deltaE;
        if (i < kGeneralSampleCount) {
            generalSum += result.special[i];
        }
    }
    result.ra = generalSum / kGeneralSampleCount;
    // A source with negative values (noise) can put a sample's chromaticity at
    // infinity; that is a failure, not an index.
    for (double r : result.special) {
        if (!std::isfinite(r)) {
            return std::nullopt;
        }
    }
    return result;
}

} // namespace cx
