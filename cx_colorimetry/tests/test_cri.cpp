// Colour rendering indices by CIE 13.3.
#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "cx_colorimetry.h"
#include "spectra.h"

namespace {

using Indices = std::array<double, CX_SPECIAL_CRI_COUNT>;

// Below 5000 K the reference is the Planckian radiator of the source's own
// CCT, so a Planckian source renders every sample exactly as its reference.
TEST(ColourRendering, PlanckianSourcesBelow5000KScore100) {
    for (double kelvin : {1000.5, 1500.0, 2000.0, 2700.0, 2856.0, 3500.0, 4000.0, 4500.0, 4990.0}) {
        const cxtest::Spectrum s = cxtest::planckian(kelvin);
        double ra = 0.0;
        Indices ri{};
        ASSERT_EQ(CX_CIECRI(s.data(), &ra, ri.data(), CX_CRI_CIE13_3), CX_OK) << kelvin;
        EXPECT_NEAR(ra, 100.0, 0.05) << kelvin;
        for (int i = 0; i < CX_SPECIAL_CRI_COUNT; ++i) {
            EXPECT_NEAR(ri[i], 100.0, 0.05) << kelvin << " K, R" << i + 1;
        }
    }
}

TEST(ColourRendering, StandardIlluminantsAAndD65RenderAlmostPerfectly) {
    // A is Planckian (reference Planckian), D65 is daylight (reference CIE
    // daylight of 6504 K); both differ from their reference only by rounding.
    for (const char *file : {"CIE_std_illum_A_1nm.csv", "CIE_std_illum_D65.csv"}) {
        const cxtest::Spectrum s = cxtest::fromCieCsv(file);
        double ra = 0.0;
        Indices ri{};
        ASSERT_EQ(CX_CIECRI(s.data(), &ra, ri.data(), CX_CRI_CIE13_3), CX_OK) << file;
        EXPECT_GT(ra, 99.5) << file;
        EXPECT_LE(ra, 100.0) << file;
    }
}

TEST(ColourRendering, F1SpecialIndicesAgreeWithAnIndependentImplementation) {
    // Cross-check, not a CIE table: R1..R14 of CIE F1 as tested by the
    // colour-science library (colour/quality/tests/test_cri.py), whose Ra is
    // 75.85. The published Ra of F1 is 76 (CIE 15:2004 Table T.8.1).
    const Indices expected{69.20, 83.65,  92.14, 72.67, 73.89, 79.62, 82.27,
                           53.39, -47.28, 61.57, 67.52, 74.89, 72.77, 94.88};
    const cxtest::Spectrum f1 = cxtest::fluorescent(1);
    double ra = 0.0;
    Indices ri{};
    ASSERT_EQ(CX_CIECRI(f1.data(), &ra, ri.data(), CX_CRI_CIE13_3), CX_OK);
    EXPECT_NEAR(ra, 75.85, 0.2);
    for (int i = 0; i < CX_SPECIAL_CRI_COUNT; ++i) {
        EXPECT_NEAR(ri[i], expected[i], 0.3) << "R" << i + 1;
    }
}

TEST(ColourRendering, GivenCctEqualToTheSpectrumsOwnGivesTheSameIndices) {
    for (int lamp : {2, 7, 11}) {
        const cxtest::Spectrum s = cxtest::fluorescent(lamp);
        double cct = 0.0, ra = 0.0, raGiven = 0.0;
        Indices ri{}, riGiven{};
        ASSERT_EQ(CX_CIECCT(s.data(), &cct, CX_CCT_OHNO2013), CX_OK);
        ASSERT_EQ(CX_CIECRI(s.data(), &ra, ri.data(), CX_CRI_CIE13_3), CX_OK);
        ASSERT_EQ(CX_CIECRIwCCT(s.data(), cct, &raGiven, riGiven.data(), CX_CRI_CIE13_3), CX_OK);
        EXPECT_EQ(raGiven, ra) << "F" << lamp;
        EXPECT_EQ(riGiven, ri) << "F" << lamp;
    }
}

TEST(ColourRendering, ReferenceSwitchesToDaylightAt5000K) {
    // A Planckian source just below 5000 K is its own reference; at 5000 K
    // it is compared with CIE daylight and no longer renders perfectly.
    double ra = 0.0;
    Indices ri{};
    const cxtest::Spectrum below = cxtest::planckian(4999.9);
    ASSERT_EQ(CX_CIECRIwCCT(below.data(), 4999.9, &ra, ri.data(), CX_CRI_CIE13_3), CX_OK);
    EXPECT_NEAR(ra, 100.0, 0.05);
    const cxtest::Spectrum at = cxtest::planckian(5000.0);
    ASSERT_EQ(CX_CIECRIwCCT(at.data(), 5000.0, &ra, ri.data(), CX_CRI_CIE13_3), CX_OK);
    EXPECT_LT(ra, 99.0);
}

TEST(ColourRendering, SourcesUpTo25000KHaveADaylightReference) {
    // CIE daylight ends at 25000 K inclusive; a Planckian source of that CCT
    // is rated against it, one clearly hotter is not.
    const struct {
        double kelvin;
        bool rated;
    } cases[] = {{24999.0, true}, {25000.0, true}, {25010.0, false}};
    for (const auto &c : cases) {
        const cxtest::Spectrum s = cxtest::planckian(c.kelvin);
        double ra = 0.0, raGiven = 0.0;
        Indices ri{}, riGiven{};
        const std::int32_t result = CX_CIECRI(s.data(), &ra, ri.data(), CX_CRI_CIE13_3);
        if (!c.rated) {
            EXPECT_EQ(result, CX_FAILED) << c.kelvin;
            continue;
        }
        ASSERT_EQ(result, CX_OK) << c.kelvin;
        ASSERT_EQ(CX_CIECRIwCCT(s.data(), c.kelvin, &raGiven, riGiven.data(), CX_CRI_CIE13_3), CX_OK);
        EXPECT_NEAR(ra, raGiven, 0.01) << c.kelvin;
        for (int i = 0; i < CX_SPECIAL_CRI_COUNT; ++i) {
            EXPECT_NEAR(ri[i], riGiven[i], 0.01) << c.kelvin << " K, R" << i + 1;
        }
    }
}

TEST(ColourRendering, RefusalsZeroEveryOutput) {
    const cxtest::Spectrum f2 = cxtest::fluorescent(2);
    const cxtest::Spectrum green = cxtest::line(530);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char *what;
        const double *spectrum;
        double cct;
        int method;
    } givenCct[] = {
        {"CCT below 1000 K", f2.data(), 999.0, 1},
        {"CCT above 25000 K", f2.data(), 25001.0, 1},
        {"CCT NaN", f2.data(), nan, 1},
        {"method 0", f2.data(), 4200.0, 0},
        {"null spectrum", nullptr, 4200.0, 1},
    };
    for (const auto &c : givenCct) {
        double ra = 99.0;
        Indices ri;
        ri.fill(99.0);
        EXPECT_EQ(CX_CIECRIwCCT(c.spectrum, c.cct, &ra, ri.data(), c.method), CX_FAILED) << c.what;
        EXPECT_EQ(ra, 0.0) << c.what;
        EXPECT_EQ(ri, Indices{}) << c.what;
    }
    // A single green line has no CCT, hence no reference.
    double ra = 99.0;
    Indices ri;
    ri.fill(99.0);
    EXPECT_EQ(CX_CIECRI(green.data(), &ra, ri.data(), CX_CRI_CIE13_3), CX_FAILED);
    EXPECT_EQ(ra, 0.0);
    EXPECT_EQ(ri, Indices{});
    EXPECT_EQ(CX_CIECRI(f2.data(), &ra, nullptr, CX_CRI_CIE13_3), CX_FAILED);
    EXPECT_EQ(ra, 0.0);
}

} // namespace
