// Chromaticity coordinates against the CIE's published white points and
// spectrum locus.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cx_colorimetry.h"
#include "spectra.h"

namespace {

using cxtest::Spectrum;

struct WhitePoint {
    const char *name;
    Spectrum spectrum;
    int observer;
    double x; // published, 5 decimals
    double y;
};

// CIE 15:2004 Table T.3 (also ASTM E308); E is x = y = 1/3 by construction.
TEST(Chromaticity, WhitePointsOfEAAndD65MatchCie15ToFourDecimals) {
    const Spectrum a = cxtest::fromCieCsv("CIE_std_illum_A_1nm.csv");
    const Spectrum d65 = cxtest::fromCieCsv("CIE_std_illum_D65.csv");
    const WhitePoint cases[] = {
        {"E 2°", cxtest::flat(1.0), 0, 1.0 / 3.0, 1.0 / 3.0},
        {"E 10°", cxtest::flat(1.0), 1, 1.0 / 3.0, 1.0 / 3.0},
        {"A 2°", a, 0, 0.44758, 0.40745},
        {"A 10°", a, 1, 0.45117, 0.40594},
        {"D65 2°", d65, 0, 0.31272, 0.32903},
        {"D65 10°", d65, 1, 0.31382, 0.33100},
    };
    for (const auto &c : cases) {
        double x = 0.0, y = 0.0;
        ASSERT_EQ(CX_CIEChromaticityCoords(c.spectrum.data(), CX_SYSTEM_CIE1931_XY, c.observer, &x, &y), CX_OK)
            << c.name;
        EXPECT_NEAR(x, c.x, 5e-5) << c.name;
        EXPECT_NEAR(y, c.y, 5e-5) << c.name;
    }
}

TEST(Chromaticity, UcsCoordinatesOfEqualEnergyWhite) {
    // u' = 4/19, v' = 9/19 and u = 4/19, v = 6/19 at x = y = 1/3; the CIE
    // table's E lands within 1e-4 of them.
    const Spectrum e = cxtest::flat(1.0);
    double u = 0.0, v = 0.0;
    ASSERT_EQ(CX_CIEChromaticityCoords(e.data(), CX_SYSTEM_CIE1976_UV, 0, &u, &v), CX_OK);
    EXPECT_NEAR(u, 4.0 / 19.0, 1e-4);
    EXPECT_NEAR(v, 9.0 / 19.0, 1e-4);
    ASSERT_EQ(CX_CIEChromaticityCoords(e.data(), CX_SYSTEM_CIE1960_UV, 0, &u, &v), CX_OK);
    EXPECT_NEAR(u, 4.0 / 19.0, 1e-4);
    EXPECT_NEAR(v, 6.0 / 19.0, 1e-4);
}

TEST(Chromaticity, D65InCie1976Ucs) {
    // CIE 15:2004 Table T.3: u' = 0.1978, v' = 0.4683 for D65, 2°.
    const Spectrum d65 = cxtest::fromCieCsv("CIE_std_illum_D65.csv");
    double u = 0.0, v = 0.0;
    ASSERT_EQ(CX_CIEChromaticityCoords(d65.data(), CX_SYSTEM_CIE1976_UV, 0, &u, &v), CX_OK);
    EXPECT_NEAR(u, 0.1978, 5e-5);
    EXPECT_NEAR(v, 0.4683, 5e-5);
}

TEST(Chromaticity, MonochromaticLinesLieOnTheSpectrumLocus) {
    // CIE 1931 spectrum-locus chromaticities (CIE dataset, DOI
    // 10.25039/CIE.DS.mifmy4x4), printed to 6 decimals.
    const struct {
        int nm;
        double x;
        double y;
    } locus[] = {{450, 0.156641, 0.017705},
                 {500, 0.008168, 0.538423},
                 {550, 0.301604, 0.692308},
                 {600, 0.627037, 0.372491},
                 {700, 0.734690, 0.265310}};
    for (const auto &p : locus) {
        const Spectrum s = cxtest::line(p.nm);
        double x = 0.0, y = 0.0;
        ASSERT_EQ(CX_CIEChromaticityCoords(s.data(), CX_SYSTEM_CIE1931_XY, 0, &x, &y), CX_OK) << p.nm;
        EXPECT_NEAR(x, p.x, 5e-7) << p.nm;
        EXPECT_NEAR(y, p.y, 5e-7) << p.nm;
    }
}

TEST(Chromaticity, BadInputFailsAndZeroesTheOutputs) {
    const Spectrum good = cxtest::flat(1.0);
    Spectrum withNaN = good;
    withNaN[100] = std::numeric_limits<double>::quiet_NaN();
    Spectrum withInfinity = good;
    withInfinity[0] = std::numeric_limits<double>::infinity();
    const Spectrum zero = cxtest::flat(0.0);
    const Spectrum negative = cxtest::flat(-1.0);
    const Spectrum overflowing = cxtest::flat(1e306); // each value finite, the sums not
    const struct {
        const char *what;
        const double *spectrum;
        int system;
        int observer;
    } cases[] = {
        {"null spectrum", nullptr, 0, 0},
        {"NaN", withNaN.data(), 0, 0},
        {"infinity", withInfinity.data(), 0, 0},
        {"all zero", zero.data(), 0, 0},
        {"negative", negative.data(), 0, 0},
        {"system 3", good.data(), 3, 0},
        {"system -1", good.data(), -1, 0},
        {"observer 2", good.data(), 0, 2},
        {"overflowing x, y", overflowing.data(), 0, 0},
        {"overflowing u, v", overflowing.data(), 1, 0},
        {"overflowing u', v'", overflowing.data(), 2, 1},
    };
    for (const auto &c : cases) {
        double x = 99.0, y = 99.0;
        EXPECT_EQ(CX_CIEChromaticityCoords(c.spectrum, c.system, c.observer, &x, &y), CX_FAILED) << c.what;
        EXPECT_EQ(x, 0.0) << c.what;
        EXPECT_EQ(y, 0.0) << c.what;
    }
    double x = 99.0;
    EXPECT_EQ(CX_CIEChromaticityCoords(good.data(), 0, 0, &x, nullptr), CX_FAILED);
    EXPECT_EQ(x, 0.0);
}

} // namespace
