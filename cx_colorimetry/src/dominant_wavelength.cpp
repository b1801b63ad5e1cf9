// Dominant wavelength and excitation purity, CIE 15:2004 9.1: the straight
// line from the achromatic point through the colour meets the spectrum locus
// at the dominant wavelength; a colour on the purple side has none, and the
// line's backward extension meets the locus at the complementary wavelength.
// Excitation purity is the distance from the white to the colour over the
// distance from the white to the boundary, spectrum locus or purple line.
//
// The boundary is the 2° spectrum locus from the 1 nm colour-matching
// functions, 360-700 nm (past 700 nm the chromaticity stays within 2e-7 of
// one point), closed by the purple line from 700 nm back to 360 nm. A ray
// from the white meets the locus between two 1 nm points and gets the
// wavelength interpolated linearly between them. At the violet end the
// table's points wiggle by a few 1e-4; there the nearest crossing counts.
#include "dominant_wavelength.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "chromaticity.h"
#include "spectral_grid.h"

namespace cx {

namespace {

constexpr int kLocusLastNm = 700;
constexpr int kLocusPoints = kLocusLastNm - kFirstNm + 1;
// Below this distance from the white the direction, hence the wavelength, is undefined.
constexpr double kMinDistanceFromWhite = 1e-9;
// A ray through a locus point must not slip between the two segments that meet there.
constexpr double kEdgeTolerance = 1e-9;

struct Point {
    double x;
    double y;
};

// Point i at 360 + i nm; the edge from point i to point i + 1 is locus, the
// edge from the last point back to the first is the purple line.
using SpectrumLocus = std::array<Point, kLocusPoints>;
constexpr int kPurpleEdge = kLocusPoints - 1;

SpectrumLocus buildSpectrumLocus() {
    SpectrumLocus locus{};
    for (int nm = kFirstNm; nm <= kLocusLastNm; ++nm) {
        SpectrumBuffer line{};
        line[sampleIndex(nm)] = 1.0;
        const auto xy = chromaticity(tristimulus(line, Observer::Cie1931_2deg), ChromaticitySystem::Cie1931_xy);
        locus[nm - kFirstNm] = {xy->first, xy->second};
    }
    return locus;
}

const SpectrumLocus &spectrumLocus() {
    static const SpectrumLocus locus = buildSpectrumLocus();
    return locus;
}

struct Hit {
    int edge;        // -1 when the ray meets no edge
    double along;    // 0 at the edge's first point, 1 at its second
    double distance; // in units of the direction vector
};

// The nearest crossing of the ray from the white along (dx, dy) with the
// boundary; locusOnly leaves out the purple line.
Hit nearestCrossing(const SpectrumLocus &locus, double dx, double dy, bool locusOnly) {
    Hit best{-1, 0.0, 0.0};
    const int edges = locusOnly ? kPurpleEdge : kPurpleEdge + 1;
    for (int i = 0; i < edges; ++i) {
        const Point &a = locus[i];
        const Point &b = locus[(i + 1) % kLocusPoints];
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double det = dx * ey - dy * ex;
        if (det == 0.0) {
            continue;
        }
        const double wx = a.x - kWhiteX, wy = a.y - kWhiteY;
        const double t = (wx * ey - wy * ex) / det; // along the ray
        const double s = (wx * dy - wy * dx) / det; // along the edge
        if (t > 0.0 && s >= -kEdgeTolerance && s <= 1.0 + kEdgeTolerance && (best.edge < 0 || t < best.distance)) {
            best = {i, std::clamp(s, 0.0, 1.0), t};
        }
    }
    return best;
}

double wavelengthAt(const Hit &hit) { return kFirstNm + hit.edge + hit.along; }

} // namespace

std::optional<DominantWavelength> dominantWavelengthCie15(double x, double y) noexcept {
    const double dx = x - kWhiteX;
    const double dy = y - kWhiteY;
    if (!std::isfinite(dx) || !std::isfinite(dy) || std::hypot(dx, dy) < kMinDistanceFromWhite) {
        return std::nullopt;
    }
    const SpectrumLocus &locus = spectrumLocus();
    const Hit forward = nearestCrossing(locus, dx, dy, false);
    if (forward.edge < 0) {
        return std::nullopt;
    }
    // A colour so far out that its distance overflows has no purity to report.
    const double purity = 1.0 / forward.distance;
    if (!std::isfinite(purity)) {
        return std::nullopt;
    }
    if (forward.edge != kPurpleEdge) {
        return DominantWavelength{wavelengthAt(forward), purity};
    }
    const Hit backward = nearestCrossing(locus, -dx, -dy, true);
    if (backward.edge < 0) {
        return std::nullopt;
    }
    return DominantWavelength{wavelengthAt(backward), -purity};
}

} // namespace cx
