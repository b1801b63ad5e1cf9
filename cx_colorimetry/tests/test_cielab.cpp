// CIE 1976 L*a*b* of reflectance spectra under the supported illuminants.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "cx_colorimetry.h"
#include "spectra.h"

namespace {

struct LabResult {
    std::int32_t status;
    std::int32_t l;
    std::int32_t a;
    std::int32_t b;
    std::int32_t x;
    std::int32_t y;
};

LabResult lab(const double *spectrum, int illuminant, int observer) {
    LabResult r{0, 99, 99, 99, 99, 99};
    r.status = CX_CIE1976Lab(spectrum, illuminant, observer, &r.l, &r.a, &r.b, &r.x, &r.y);
    return r;
}

constexpr int kIlluminants[] = {CX_ILLUMINANT_E, CX_ILLUMINANT_A, CX_ILLUMINANT_D65, 4000, 5000, 6504, 25000};

TEST(CieLab, FlatReflectorsAreNeutralUnderEveryIlluminantAndObserver) {
    // L* = 116 (Y/Yn)^(1/3) - 16 (ISO/CIE 11664-4): 49.4961 for 18 %, 100 for
    // the perfect reflector, and on the linear segment (29/3)^3 Y/Yn = 4.5165
    // for 0.5 %.
    const struct {
        double reflectance;
        std::int32_t l;
    } greys[] = {{0.18, 494961}, {1.0, 1000000}, {0.005, 45165}};
    for (const auto &grey : greys) {
        const cxtest::Spectrum s = cxtest::flat(grey.reflectance);
        for (int illuminant : kIlluminants) {
            for (int observer : {0, 1}) {
                const LabResult r = lab(s.data(), illuminant, observer);
                ASSERT_EQ(r.status, CX_OK) << illuminant << "/" << observer;
                EXPECT_NEAR(r.l, grey.l, 1) << grey.reflectance << " under " << illuminant << "/" << observer;
                EXPECT_NEAR(r.a, 0, 1) << grey.reflectance << " under " << illuminant << "/" << observer;
                EXPECT_NEAR(r.b, 0, 1) << grey.reflectance << " under " << illuminant << "/" << observer;
            }
        }
    }
}

TEST(CieLab, IlluminantChromaticityIsTheCie1931WhitePoint) {
    // CIE 15:2004 Table T.3: A (0.44758, 0.40745), D65 (0.31272, 0.32903),
    // D50 = daylight of 5003 K (0.34567, 0.35850), D55 = 5503 K (0.33242,
    // 0.34743), each reported as 10000 x the value, for either observer.
    const struct {
        int illuminant;
        std::int32_t x;
        std::int32_t y;
    } cases[] = {{CX_ILLUMINANT_E, 3333, 3333},
                 {CX_ILLUMINANT_A, 4476, 4074},
                 {CX_ILLUMINANT_D65, 3127, 3290},
                 {5003, 3457, 3585},
                 {5503, 3324, 3474}};
    const cxtest::Spectrum grey = cxtest::flat(0.5);
    for (const auto &c : cases) {
        for (int observer : {0, 1}) {
            const LabResult r = lab(grey.data(), c.illuminant, observer);
            ASSERT_EQ(r.status, CX_OK) << c.illuminant;
            EXPECT_NEAR(r.x, c.x, 1) << c.illuminant << "/" << observer;
            EXPECT_NEAR(r.y, c.y, 1) << c.illuminant << "/" << observer;
        }
    }
}

TEST(CieLab, RedReflectorHasPositiveAAndB) {
    // Reflecting only above 600 nm: a red-orange, so a* > 0 and b* > 0.
    cxtest::Spectrum red = cxtest::flat(0.05);
    for (int nm = 600; nm <= 830; ++nm) {
        red[nm - CX_SPECTRUM_FIRST_NM] = 0.9;
    }
    const LabResult r = lab(red.data(), CX_ILLUMINANT_D65, 0);
    ASSERT_EQ(r.status, CX_OK);
    EXPECT_GT(r.a, 300000);
    EXPECT_GT(r.b, 100000);
}

TEST(CieLab, RefusalsZeroEveryOutput) {
    const cxtest::Spectrum grey = cxtest::flat(0.5);
    const cxtest::Spectrum zero = cxtest::flat(0.0);
    const cxtest::Spectrum huge = cxtest::flat(1e12); // L* beyond what an int32 holds x 10000
    cxtest::Spectrum withNaN = grey;
    withNaN[200] = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char *what;
        const double *spectrum;
        int illuminant;
        int observer;
    } cases[] = {
        {"code 2", grey.data(), 2, 0},
        {"code 3", grey.data(), 3, 0},
        {"3999 K", grey.data(), 3999, 0},
        {"25001 K", grey.data(), 25001, 0},
        {"negative code", grey.data(), -6500, 0},
        {"observer 2", grey.data(), 4, 2},
        {"NaN", withNaN.data(), 4, 0},
        {"all zero", zero.data(), 4, 0},
        {"too large", huge.data(), 4, 0},
        {"null spectrum", nullptr, 4, 0},
    };
    for (const auto &c : cases) {
        const LabResult r = lab(c.spectrum, c.illuminant, c.observer);
        EXPECT_EQ(r.status, CX_FAILED) << c.what;
        EXPECT_EQ(r.l, 0) << c.what;
        EXPECT_EQ(r.a, 0) << c.what;
        EXPECT_EQ(r.b, 0) << c.what;
        EXPECT_EQ(r.x, 0) << c.what;
        EXPECT_EQ(r.y, 0) << c.what;
    }
    std::int32_t l = 99;
    EXPECT_EQ(CX_CIE1976Lab(grey.data(), 4, 0, &l, nullptr, nullptr, nullptr, nullptr), CX_FAILED);
    EXPECT_EQ(l, 0);
}

} // namespace
