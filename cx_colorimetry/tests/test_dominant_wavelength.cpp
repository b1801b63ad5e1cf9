// Dominant and complementary wavelength and excitation purity against the
// equal-energy white, checked with the geometry of CIE 15:2004 9.1: the white,
// the colour and the boundary point lie on one line.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cx_colorimetry.h"
#include "spectra.h"

namespace {

constexpr double kWhite = 1.0 / 3.0;

struct Xy {
    double x;
    double y;
};

Xy locus(int nm) {
    const cxtest::Spectrum s = cxtest::line(nm);
    Xy p{};
    EXPECT_EQ(CX_CIEChromaticityCoords(s.data(), CX_SYSTEM_CIE1931_XY, 0, &p.x, &p.y), CX_OK);
    return p;
}

// The locus between its 1 nm points, linearly.
Xy locus(double nm) {
    const int below = static_cast<int>(std::floor(nm));
    const Xy a = locus(below);
    const Xy b = locus(below + 1);
    const double f = nm - below;
    return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)};
}

TEST(DominantWavelength, MonochromaticLinesGiveTheirWavelengthAndFullPurity) {
    // From 699 nm on the CIE 1931 chromaticity stays within 2e-7 of one
    // point, so 700 nm may come back as anything from 698.5 nm up.
    for (int nm = 400; nm <= 700; nm += 10) {
        const Xy p = locus(nm);
        double wavelength = 0.0, purity = 0.0;
        ASSERT_EQ(CX_CIE1931DominantWavelength(p.x, p.y, &wavelength, &purity), CX_OK) << nm;
        EXPECT_NEAR(wavelength, nm, nm < 700 ? 0.2 : 1.5) << nm;
        EXPECT_NEAR(purity, 1.0, 0.002) << nm;
    }
}

TEST(DominantWavelength, PurityIsTheFractionOfTheWayFromWhiteToTheLocus) {
    for (int nm : {450, 480, 500, 520, 550, 580, 610, 650}) {
        const Xy l = locus(nm);
        for (double fraction : {0.05, 0.25, 0.5, 0.9}) {
            const double x = kWhite + fraction * (l.x - kWhite);
            const double y = kWhite + fraction * (l.y - kWhite);
            double wavelength = 0.0, purity = 0.0;
            ASSERT_EQ(CX_CIE1931DominantWavelength(x, y, &wavelength, &purity), CX_OK) << nm;
            EXPECT_NEAR(wavelength, nm, 0.2) << nm << " at " << fraction;
            EXPECT_NEAR(purity, fraction, 0.002 * fraction) << nm << " at " << fraction;
        }
    }
}

TEST(DominantWavelength, PurplesGetTheComplementaryWavelengthAndNegativePurity) {
    // Mixtures of a violet and a red line lie on the purple side of white.
    for (const double violetShare : {0.2, 0.5, 0.8}) {
        cxtest::Spectrum mix{};
        mix[420 - CX_SPECTRUM_FIRST_NM] = violetShare;
        mix[680 - CX_SPECTRUM_FIRST_NM] = 1.0 - violetShare;
        Xy p{};
        ASSERT_EQ(CX_CIEChromaticityCoords(mix.data(), CX_SYSTEM_CIE1931_XY, 0, &p.x, &p.y), CX_OK);
        double wavelength = 0.0, purity = 0.0;
        ASSERT_EQ(CX_CIE1931DominantWavelength(p.x, p.y, &wavelength, &purity), CX_OK) << violetShare;
        EXPECT_LT(purity, 0.0) << violetShare;
        EXPECT_GT(purity, -1.0) << violetShare;
        ASSERT_GT(wavelength, 490.0) << violetShare;
        ASSERT_LT(wavelength, 570.0) << violetShare;
        // The complementary locus point lies on the far side of white on the same line.
        const Xy c = locus(wavelength);
        const double cross = (p.x - kWhite) * (c.y - kWhite) - (p.y - kWhite) * (c.x - kWhite);
        const double dot = (p.x - kWhite) * (c.x - kWhite) + (p.y - kWhite) * (c.y - kWhite);
        EXPECT_NEAR(cross / (std::hypot(p.x - kWhite, p.y - kWhite) * std::hypot(c.x - kWhite, c.y - kWhite)), 0.0,
                    0.01)
            << violetShare;
        EXPECT_LT(dot, 0.0) << violetShare;
    }
}

TEST(DominantWavelength, UndefinedCasesFailAndZeroTheOutputs) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char *what;
        double x;
        double y;
    } cases[] = {{"the white point", kWhite, kWhite},
                 {"NaN", nan, 0.3},
                 {"infinity", 0.3, std::numeric_limits<double>::infinity()},
                 {"a distance past the largest double", 1e308, 1e308}};
    for (const auto &c : cases) {
        double wavelength = 99.0, purity = 99.0;
        EXPECT_EQ(CX_CIE1931DominantWavelength(c.x, c.y, &wavelength, &purity), CX_FAILED) << c.what;
        EXPECT_EQ(wavelength, 0.0) << c.what;
        EXPECT_EQ(purity, 0.0) << c.what;
    }
    double wavelength = 99.0;
    EXPECT_EQ(CX_CIE1931DominantWavelength(0.5, 0.4, &wavelength, nullptr), CX_FAILED);
    EXPECT_EQ(wavelength, 0.0);
}

} // namespace
