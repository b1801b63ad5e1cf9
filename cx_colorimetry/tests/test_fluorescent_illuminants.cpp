// The CIE's published chromaticity, CCT and Ra of the fluorescent
// illuminants F1-F12 (CIE 15:2004 Table T.8.1; CCT printed to 10 K, Ra to
// an integer). The lamps are given at 5 nm over 380-780 nm and reach the
// library interpolated linearly to its 1 nm grid, which smooths their
// mercury lines: x, y then move by up to 3 in the fourth decimal.
#include <gtest/gtest.h>

#include <array>

#include "cx_colorimetry.h"
#include "spectra.h"

namespace {

struct Published {
    int lamp;
    double x;
    double y;
    double cct;
    double ra;
};

constexpr Published kTable[] = {
    {1, 0.3131, 0.3371, 6430, 76},  {2, 0.3721, 0.3751, 4230, 64},  {3, 0.4091, 0.3941, 3450, 57},
    {4, 0.4402, 0.4031, 2940, 51},  {5, 0.3138, 0.3452, 6350, 72},  {6, 0.3779, 0.3882, 4150, 59},
    {7, 0.3129, 0.3292, 6500, 90},  {8, 0.3458, 0.3586, 5000, 95},  {9, 0.3741, 0.3727, 4150, 90},
    {10, 0.3458, 0.3588, 5000, 81}, {11, 0.3805, 0.3769, 4000, 83}, {12, 0.4370, 0.4042, 3000, 83},
};

TEST(FluorescentIlluminants, ChromaticityCctAndRaMatchThePublishedTable) {
    for (const auto &p : kTable) {
        const cxtest::Spectrum s = cxtest::fluorescent(p.lamp);
        double x = 0.0, y = 0.0, cct = 0.0, ra = 0.0;
        std::array<double, CX_SPECIAL_CRI_COUNT> ri{};
        ASSERT_EQ(CX_CIEChromaticityCoords(s.data(), CX_SYSTEM_CIE1931_XY, 0, &x, &y), CX_OK) << "F" << p.lamp;
        ASSERT_EQ(CX_CIECCT(s.data(), &cct, CX_CCT_OHNO2013), CX_OK) << "F" << p.lamp;
        ASSERT_EQ(CX_CIECRI(s.data(), &ra, ri.data(), CX_CRI_CIE13_3), CX_OK) << "F" << p.lamp;
        EXPECT_NEAR(x, p.x, 3e-4) << "F" << p.lamp;
        EXPECT_NEAR(y, p.y, 3e-4) << "F" << p.lamp;
        EXPECT_NEAR(cct, p.cct, 15.0) << "F" << p.lamp;
        EXPECT_NEAR(ra, p.ra, 1.0) << "F" << p.lamp;
    }
}

} // namespace
