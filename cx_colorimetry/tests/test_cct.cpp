// Correlated colour temperature: Planckian round trips, the CIE's standard
// illuminants, points off the locus, and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cx_colorimetry.h"
#include "spectra.h"

namespace {

struct Uv {
    double u;
    double v;
};

Uv uvOf(const cxtest::Spectrum &s) {
    Uv p{};
    EXPECT_EQ(CX_CIEChromaticityCoords(s.data(), CX_SYSTEM_CIE1960_UV, 0, &p.u, &p.v), CX_OK);
    return p;
}

// The point Duv away from the Planckian locus at a temperature, along the
// locus's normal (positive above the locus).
Uv offLocus(double kelvin, double duv) {
    const Uv p = uvOf(cxtest::planckian(kelvin));
    const Uv lower = uvOf(cxtest::planckian(kelvin * 0.999));
    const Uv upper = uvOf(cxtest::planckian(kelvin * 1.001));
    const double tu = upper.u - lower.u, tv = upper.v - lower.v;
    const double length = std::hypot(tu, tv);
    return {p.u - duv * tv / length, p.v + duv * tu / length};
}

TEST(Cct, PlanckianRadiatorsFrom1000To25000KComeBackWithin1K) {
    for (double kelvin = 1000.0; kelvin <= 25000.0; kelvin *= 1.013) {
        const cxtest::Spectrum s = cxtest::planckian(kelvin);
        double fromSpectrum = 0.0, fromUv = 0.0;
        ASSERT_EQ(CX_CIECCT(s.data(), &fromSpectrum, CX_CCT_OHNO2013), CX_OK) << kelvin;
        EXPECT_NEAR(fromSpectrum, kelvin, 1.0) << kelvin;
        const Uv p = uvOf(s);
        ASSERT_EQ(CX_CIECCT2(p.u, p.v, &fromUv, CX_CCT_OHNO2013), CX_OK) << kelvin;
        EXPECT_NEAR(fromUv, kelvin, 1.0) << kelvin;
    }
}

TEST(Cct, PlanckianRadiatorsUpTo100000K) {
    for (double kelvin : {25000.0, 40000.0, 70000.0, 99000.0}) {
        const cxtest::Spectrum s = cxtest::planckian(kelvin);
        double cct = 0.0;
        ASSERT_EQ(CX_CIECCT(s.data(), &cct, CX_CCT_OHNO2013), CX_OK) << kelvin;
        EXPECT_NEAR(cct, kelvin, kelvin * 1e-4) << kelvin;
    }
}

TEST(Cct, StandardIlluminantsAAndD65) {
    // CIE 15:2004: A is a Planckian radiator of 2856 K; D65 has a CCT of 6504 K.
    const cxtest::Spectrum a = cxtest::fromCieCsv("CIE_std_illum_A_1nm.csv");
    const cxtest::Spectrum d65 = cxtest::fromCieCsv("CIE_std_illum_D65.csv");
    double cct = 0.0;
    ASSERT_EQ(CX_CIECCT(a.data(), &cct, CX_CCT_OHNO2013), CX_OK);
    EXPECT_NEAR(cct, 2856.0, 1.0);
    ASSERT_EQ(CX_CIECCT(d65.data(), &cct, CX_CCT_OHNO2013), CX_OK);
    EXPECT_NEAR(cct, 6504.0, 2.0);
}

// A point moved from the locus along its normal keeps the temperature it was
// moved from: this exercises both the triangular (small Duv) and the
// parabolic (large Duv) solution.
TEST(Cct, PointsOffTheLocusKeepTheirTemperature) {
    for (double kelvin : {1200.0, 2000.0, 2856.0, 4000.0, 6500.0, 10000.0, 20000.0}) {
        for (double duv : {-0.045, -0.02, -0.005, -0.001, 0.001, 0.005, 0.02, 0.045}) {
            const Uv p = offLocus(kelvin, duv);
            double cct = 0.0;
            ASSERT_EQ(CX_CIECCT2(p.u, p.v, &cct, CX_CCT_OHNO2013), CX_OK) << kelvin << " K, Duv " << duv;
            EXPECT_NEAR(cct, kelvin, 1.0) << kelvin << " K, Duv " << duv;
        }
    }
}

TEST(Cct, UndefinedCasesFailAndZeroTheOutput) {
    const Uv at6500 = uvOf(cxtest::planckian(6500.0));
    const Uv above = offLocus(6500.0, 0.055);
    const Uv below = offLocus(3000.0, -0.055);
    const Uv cold = uvOf(cxtest::planckian(900.0));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char *what;
        double u;
        double v;
        int method;
    } cases[] = {
        {"Duv 0.055 at 6500 K", above.u, above.v, 1},
        {"Duv -0.055 at 3000 K", below.u, below.v, 1},
        {"below 1000 K", cold.u, cold.v, 1},
        {"NaN", nan, at6500.v, 1},
        {"infinity", at6500.u, std::numeric_limits<double>::infinity(), 1},
        {"method 0", at6500.u, at6500.v, 0},
        {"method 2", at6500.u, at6500.v, 2},
    };
    for (const auto &c : cases) {
        double cct = 99.0;
        EXPECT_EQ(CX_CIECCT2(c.u, c.v, &cct, c.method), CX_FAILED) << c.what;
        EXPECT_EQ(cct, 0.0) << c.what;
    }
    EXPECT_EQ(CX_CIECCT2(at6500.u, at6500.v, nullptr, 1), CX_FAILED);

    const cxtest::Spectrum green = cxtest::line(530);
    const cxtest::Spectrum zero = cxtest::flat(0.0);
    for (const double *s : {green.data(), zero.data(), static_cast<const double *>(nullptr)}) {
        double cct = 99.0;
        EXPECT_EQ(CX_CIECCT(s, &cct, CX_CCT_OHNO2013), CX_FAILED);
        EXPECT_EQ(cct, 0.0);
    }
}

} // namespace
