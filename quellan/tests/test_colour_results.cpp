// Colour results of a slice's spectrum: the packing and rounding that hosts
// receive, failures, and Planckian sources against the CIE's published
// values for illuminant A.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "colour_results.h"
#include "cx_colorimetry.h"

namespace {

using namespace quellan;

// Pixel p looks at 360 + p nm: the grid is the spectrum itself.
constexpr TWavCalibPara OnePixelPerNm{1, {360, 1, 0, 0}, {-360, 1, 0, 0}};

// Planck's law at T kelvin (c2 = 1.4388e-2 m K, as CIE 15 uses), relative.
std::vector<double> Planckian(double Kelvin, const TWavCalibPara &WavCal, int Pixels) {
    std::vector<double> Spectrum(static_cast<std::size_t>(Pixels));
    for (int p = 0; p < Pixels; ++p) {
        const double nm = WavCal.A[0] + WavCal.A[1] * p;
        Spectrum[static_cast<std::size_t>(p)] =
            1e15 / (std::pow(nm, 5) * std::expm1(1.4388e7 / (nm * Kelvin)));
    }
    return Spectrum;
}

kv::TColorGrid PlanckianGrid(double Kelvin) {
    return ColourGrid(Planckian(Kelvin, OnePixelPerNm, 471), OnePixelPerNm);
}

TEST(ColourResults, IlluminantAFromPlancksLaw) {
    // CIE 15: illuminant A (a Planckian radiator at 2856 K) has x = 0.44757,
    // y = 0.40745.
    const kv::TColorGrid Grid = PlanckianGrid(2856);
    const TChromaticity xy = CIE1931Coords(Grid);
    EXPECT_NEAR(xy.First, 0.4476, 1.5e-4);
    EXPECT_NEAR(xy.Second, 0.4074, 1.5e-4);
    EXPECT_EQ(xy.First, std::nearbyint(xy.First * 1e4) / 1e4) << "4 decimals";
    EXPECT_NEAR(CorrelatedColourTemperature(Grid), 2856, 2);
    EXPECT_NEAR(CorrelatedColourTemperature(PlanckianGrid(6500)), 6500, 5);

    // CIE 1976 u' = 4x / (-2x + 12y + 3), v' = 9y / (-2x + 12y + 3).
    const TChromaticity uv = CIE1976Coords(Grid);
    EXPECT_NEAR(uv.First, 0.2560, 1.5e-4);
    EXPECT_NEAR(uv.Second, 0.5243, 1.5e-4);

    // A Planckian source renders every test colour as its reference does.
    const auto Cri = ColourRenderingIndices(Grid);
    for (double Index : Cri) EXPECT_NEAR(Index, 100, 0.2);
}

TEST(ColourResults, PackedParametersAgreeWithTheSingleResults) {
    const kv::TColorGrid Grid = PlanckianGrid(4000);
    const std::vector<std::int32_t> Packed = CIEParameters(31, Grid);
    ASSERT_EQ(Packed.size(), MaxCIEParameters);
    const TChromaticity xy = CIE1931Coords(Grid);
    const TChromaticity uv1976 = CIE1976Coords(Grid);
    double u = 0, v = 0;
    ASSERT_EQ(CX_CIEChromaticityCoords(Grid.data(), CX_SYSTEM_CIE1960_UV, 0, &u, &v), CX_OK);
    EXPECT_NEAR(Packed[0], xy.First * 1e4, 0.5);
    EXPECT_NEAR(Packed[1], xy.Second * 1e4, 0.5);
    EXPECT_NEAR(Packed[2], u * 1e4, 0.5);
    EXPECT_NEAR(Packed[3], v * 1e4, 0.5);
    EXPECT_NEAR(Packed[4], uv1976.First * 1e4, 0.5);
    EXPECT_NEAR(Packed[5], uv1976.Second * 1e4, 0.5);
    EXPECT_EQ(Packed[6], CorrelatedColourTemperature(Grid));
    const auto Cri = ColourRenderingIndices(Grid);
    for (std::size_t i = 0; i < Cri.size(); ++i) EXPECT_NEAR(Packed[7 + i], Cri[i] * 10, 0.5) << i;

    // Only the selected values, in their order.
    EXPECT_EQ(CIEParameters(2, Grid), (std::vector<std::int32_t>{Packed[2], Packed[3]}));
    EXPECT_EQ(CIEParameters(9, Grid), (std::vector<std::int32_t>{Packed[0], Packed[1], Packed[6]}));
}

TEST(ColourResults, PackingRoundsHalvesToEven) {
    TColourValues Values;
    Values.x = 0.03125; // x 10^4 = 312.5 exactly
    Values.y = 0.25;
    Values.Cct = 2856.5;
    Values.Ra = 80.25;
    Values.Ri[0] = 0.75;
    for (std::size_t i = 1; i < Values.Ri.size(); ++i)
        Values.Ri[i] = static_cast<double>(i + 1) + 0.25;
    // d = -2x + 12y + 3 = 5.9375: u = 0.125 / d, v = 1.5 / d, v' = 2.25 / d.
    std::vector<std::int32_t> Expected{312, 2500, 211, 2526, 211, 3789, 2856, 802, 8};
    for (std::int32_t i = 2; i <= 14; ++i) Expected.push_back(10 * i + 2);
    EXPECT_EQ(PackCIEParameters(31, Values), Expected);
    EXPECT_EQ(PackCIEParameters(2, Values), (std::vector<std::int32_t>{211, 2526}));
    EXPECT_EQ(PackCIEParameters(4, Values), (std::vector<std::int32_t>{211, 3789}));
    EXPECT_EQ(PackCIEParameters(16, Values).size(), 15u);
}

TEST(ColourResults, PackingRefusesWhatHasNoInteger) {
    TColourValues Values;
    Values.x = 0.3;
    Values.y = 0.3;
    for (std::int32_t Flags : {0, 32, -1, 64})
        EXPECT_THROW(PackCIEParameters(Flags, Values), std::invalid_argument) << Flags;
    Values.Cct = 3e9;
    EXPECT_THROW(PackCIEParameters(8, Values), ColourError);
    Values.Cct = 2147483647.5; // rounds to 2^31
    EXPECT_THROW(PackCIEParameters(8, Values), ColourError);
    Values.x = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(PackCIEParameters(1, Values), ColourError);
}

TEST(ColourResults, NoAnswerWithoutCalibrationOrSignal) {
    const std::vector<double> Lamp = Planckian(2856, OnePixelPerNm, 471);
    TWavCalibPara Uncalibrated = OnePixelPerNm;
    Uncalibrated.Valid = 0;
    EXPECT_THROW(ColourGrid(Lamp, Uncalibrated), ColourError);

    // Pixels that all look beyond 830 nm leave nothing on the grid.
    const TWavCalibPara Infrared{1, {900, 1, 0, 0}, {-900, 1, 0, 0}};
    const kv::TColorGrid Nothing = ColourGrid(Lamp, Infrared);
    EXPECT_THROW(CIE1931Coords(Nothing), ColourError);
    EXPECT_THROW(CIE1976Coords(Nothing), ColourError);
    EXPECT_THROW(CorrelatedColourTemperature(Nothing), ColourError);
    EXPECT_THROW(ColourRenderingIndices(Nothing), ColourError);
    EXPECT_THROW(CIEParameters(31, Nothing), ColourError);

    std::vector<double> Spoilt = Lamp;
    Spoilt[200] = std::numeric_limits<double>::infinity();
    EXPECT_THROW(CIE1931Coords(ColourGrid(Spoilt, OnePixelPerNm)), ColourError);
}

TEST(ColourResults, NoCctFarFromThePlanckianLocus) {
    // A narrow green line has a chromaticity but no correlated colour temperature.
    std::vector<double> Green(471, 0.0);
    Green[520 - 360] = 1;
    const kv::TColorGrid Grid = ColourGrid(Green, OnePixelPerNm);
    EXPECT_NO_THROW(CIE1931Coords(Grid));
    EXPECT_THROW(CorrelatedColourTemperature(Grid), ColourError);
    EXPECT_THROW(CIEParameters(8, Grid), ColourError);
    EXPECT_EQ(CIEParameters(1, Grid).size(), 2u);
}

} // namespace
