// CCT and Duv after Y. Ohno, "Practical use and calculation of CCT and Duv",
// LEUKOS 10(1), 47-55 (2014; the 2013 method): the nearest entry of a
// Planckian table in the CIE 1960 UCS, then the triangular solution through
// its two neighbours, replaced by the parabolic solution when |Duv| >= 0.002.
// The table steps 0.25 % in temperature (Ohno uses 1 % plus a correction
// factor): at this step both solutions stay within 0.2 K up to 25000 K for
// |Duv| <= 0.05, so no correction is applied. The table is built once from
// Planck's law and the same 1 nm 2° colour-matching functions the spectra are
// summed with, so a Planckian spectrum comes back at its own temperature.
#include "cct_ohno2013.h"

#include <array>
#include <cmath>
#include <limits>

#include "chromaticity.h"
#include "planck_radiator.h"
#include "tristimulus.h"

namespace cx {

namespace {

constexpr double kStepRatio = 1.0025;
// One entry beyond each end of kMinCct..kMaxCct, so every valid result has
// neighbours on both sides.
constexpr double kTableFirstK = kMinCct / kStepRatio;

constexpr int planckianTableSize() {
    int size = 1;
    for (double kelvin = kTableFirstK; kelvin < kMaxCct * kStepRatio; kelvin *= kStepRatio) {
        ++size;
    }
    return size;
}

constexpr int kTableSize = planckianTableSize();
constexpr double kTriangularDuvLimit = 0.002;

struct LocusPoint {
    double kelvin;
    double u;
    double v;
};

using PlanckianTable = std::array<LocusPoint, kTableSize>;

PlanckianTable buildPlanckianTable() {
    PlanckianTable table{};
    double kelvin = kTableFirstK;
    for (int i = 0; i < kTableSize; ++i, kelvin *= kStepRatio) {
        SpectrumBuffer spectrum;
        for (int nm = kFirstNm; nm <= kLastNm; ++nm) {
            spectrum[sampleIndex(nm)] = planckRadiator(nm, kelvin);
        }
        const auto uv = chromaticity(tristimulus(spectrum, Observer::Cie1931_2deg), ChromaticitySystem::Cie1960_uv);
        table[i] = {kelvin, uv->first, uv->second};
    }
    return table;
}

const PlanckianTable &planckianTable() {
    static const PlanckianTable table = buildPlanckianTable();
    return table;
}

double distance(const LocusPoint &p, double u, double v) { return std::hypot(u - p.u, v - p.v); }

double sign(double value) { return value < 0.0 ? -1.0 : 1.0; }

} // namespace

std::optional<CctDuv> cctOhno2013(double u, double v) noexcept {
    if (!std::isfinite(u) || !std::isfinite(v)) {
        return std::nullopt;
    }
    const PlanckianTable &table = planckianTable();
    int m = 0;
    double nearest = std::numeric_limits<double>::infinity();
    for (int i = 0; i < kTableSize; ++i) {
        const double du = u - table[i].u;
        const double dv = v - table[i].v;
        const double squared = du * du + dv * dv;
        if (squared < nearest) {
            nearest = squared;
            m = i;
        }
    }
    if (m == 0 || m == kTableSize - 1) {
        return std::nullopt;
    }
    const LocusPoint &lo = table[m - 1];
    const LocusPoint &mid = table[m];
    const LocusPoint &hi = table[m + 1];
    const double dLo = distance(lo, u, v);
    const double dMid = distance(mid, u, v);
    const double dHi = distance(hi, u, v);

    // Triangular solution: project the point onto the chord lo-hi.
    const double chord = std::hypot(hi.u - lo.u, hi.v - lo.v);
    const double along = (dLo * dLo - dHi * dHi + chord * chord) / (2.0 * chord);
    double cct = lo.kelvin + (hi.kelvin - lo.kelvin) * along / chord;
    const double vOnChord = lo.v + (hi.v - lo.v) * along / chord;
    double duv = std::sqrt(std::fmax(dLo * dLo - along * along, 0.0)) * sign(v - vOnChord);

    if (std::fabs(duv) >= kTriangularDuvLimit) {
        // Parabolic solution: distance as a quadratic in temperature.
        const double t0 = lo.kelvin, t1 = mid.kelvin, t2 = hi.kelvin;
        const double x = (t2 - t1) * (t0 - t2) * (t1 - t0);
        const double a = (t0 * (dHi - dMid) + t1 * (dLo - dHi) + t2 * (dMid - dLo)) / x;
        const double b = -(t0 * t0 * (dHi - dMid) + t1 * t1 * (dLo - dHi) + t2 * t2 * (dMid - dLo)) / x;
        const double c = -(dLo * (t2 - t1) * t1 * t2 + dMid * (t0 - t2) * t0 * t2 + dHi * (t1 - t0) * t0 * t1) / x;
        cct = -b / (2.0 * a);
        duv = (a * cct * cct + b * cct + c) * sign(v - vOnChord);
    }
    if (!std::isfinite(cct) || cct < kMinCct || cct > kMaxCct || std::fabs(duv) > kMaxDuv) {
        return std::nullopt;
    }
    return CctDuv{cct, duv};
}

std::optional<CctDuv> cctOhno2013(Spectrum spectrum) noexcept {
    const auto uv = chromaticity(tristimulus(spectrum, Observer::Cie1931_2deg), ChromaticitySystem::Cie1960_uv);
    if (!uv) {
        return std::nullopt;
    }
    return cctOhno2013(uv->first, uv->second);
}

} // namespace cx
