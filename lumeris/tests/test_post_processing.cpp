/*
 * Checks the chain that turns calibrated counts into dark-subtracted data, transmittance,
 * absorbance, colour, irradiance and illuminance. The tests write straight into the arrays of a
 * series and call one calculation at a time, so each stage can be judged apart from the grabbing.
 * The order matters: transmittance reads the dark-subtracted data and absorbance reads the
 * transmittance. Colour and range tests use pixels 1 nm apart from 360 nm, which makes a pixel
 * index plus 360 its wavelength.
 */
#include "spectrometer_fixture.h"

#include "cx_colorimetry.h"

#include <cmath>

namespace lumeris::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class PostProcessingTest : public SpectrometerTest {
  protected:
    // A spectrometer of Pixels pixels with its series-0 calibrated data.
    std::unique_ptr<TSpectrometer> WithCalib(std::vector<double> Calib) {
        // Set before Make(), so that the spectrometer is built with as many pixels as Calib holds
        // values.
        Quellan.Property.PixelCount = static_cast<std::int32_t>(Calib.size());
        auto s = Make();
        s->Series[0].Calib = std::move(Calib);
        return s;
    }
};

// A negative difference counts by its size, and a zero takes the result to its left, or 0.1 where
// there is none. In the second case 5-5, 3-4 and 5-5 give 0, -1 and 0: the first becomes 0.1, the
// second 1, and the third copies that 1.
TEST_F(PostProcessingTest, DarkSubtractionNeverGivesZero) {
    struct Case {
        std::vector<double> Calib, Dark, Expected;
    } cases[] = {{{5, 5, 5, 9}, {5, 5, 5, 4}, {0.1, 0.1, 0.1, 5}},
                 {{5, 3, 5}, {5, 4, 5}, {0.1, 1, 1}},
                 {{2, 1, 7}, {3, 1, 9}, {1, 1, 2}}};
    for (const auto &c : cases) {
        auto s = WithCalib(c.Calib);
        s->SetDarkData(c.Dark, false);
        s->CalcDarkSubtracted(0);
        EXPECT_THAT(s->Series[0].DarkSub, ElementsAreArray(c.Expected));
    }
}

// The replacement of zeros belongs to the subtraction. With no dark set the data is passed on as
// it is.
TEST_F(PostProcessingTest, WithoutDarkTheCalibratedDataStandsIncludingZeros) {
    auto s = WithCalib({0, 3, 0});
    s->CalcDarkSubtracted(0);
    EXPECT_THAT(s->Series[0].DarkSub, ElementsAre(0, 3, 0));
}

// No dark is set, so the ratios are 1/2, 4/4, 3/0, 0/5 and 2/-1. The division by zero is stored as
// 0, while -2 is kept. The absorbance is -log10 of the ratio: 0.30103 for 0.5 and a true 0 for 1,
// whereas the ratios 0 and -2 have no logarithm and are stored as 0.
TEST_F(PostProcessingTest, TransmittanceAndAbsorbanceHaveNoValueWhereTheyCannot) {
    auto s = WithCalib({1, 4, 3, 0, 2});
    s->SetRefData(std::vector<double>{2, 4, 0, 5, -1}, false);
    s->CalcDarkSubtracted(0);
    s->CalcTransmittance(0);
    s->CalcAbsorbance(0);
    EXPECT_THAT(s->Series[0].TvR, ElementsAre(0.5, 1, 0, 0, -2));
    const auto &a = s->Series[0].Absorb;
    EXPECT_NEAR(a[0], 0.30103, 1e-5);
    EXPECT_THAT(std::vector<double>(a.begin() + 1, a.end()), ElementsAre(0, 0, 0, 0));
}

TEST_F(PostProcessingTest, WithoutReferenceTheRatiosAreZeroAndTheColourBlockStays) {
    auto s = WithCalib({1, 2});
    // Left-overs of an earlier reference, which must be overwritten with zeros, while the colour
    // value TvRX must survive.
    s->Series[0].TvR = {5, 5};
    s->Series[0].Absorb = {5, 5};
    s->TvRX = 0.25;
    s->CalcTransmittance(0);
    s->CalcAbsorbance(0);
    s->TvRRangeStart = 1;
    s->CalcTvRCIE();
    EXPECT_THAT(s->Series[0].TvR, ElementsAre(0, 0));
    EXPECT_THAT(s->Series[0].Absorb, ElementsAre(0, 0));
    EXPECT_EQ(s->TvRX, 0.25);
}

// Zeroed grid entries, as wavelengths, after the %T/R range cut.
std::vector<int> CutWavelengths(const kv::TColorGrid &Grid) {
    std::vector<int> cut;
    // Index 0 of the grid is 360 nm and each step 1 nm. Reading a zero as a cut works because the
    // tests fill the spectrum with 0.5, which is nowhere zero by itself.
    for (std::size_t k = 0; k < Grid.size(); ++k)
        if (Grid[k] == 0) cut.push_back(static_cast<int>(k) + 360);
    return cut;
}

TEST_F(PostProcessingTest, RangeCutZeroesTheGridOutsideTheRangeAndItsBoundaries) {
    UseNanometrePixels(500);
    auto s = Make();
    // Without a reference CalcTvRCIE would leave its results alone and there would be no cut to
    // look at.
    s->SetRefData(std::vector<double>(500, 1.0), false);
    s->Series[0].TvR.assign(500, 0.5);
    const auto span = [](int a, int b) {
        std::vector<int> v;
        for (int w = a; w <= b; ++w) v.push_back(w);
        return v;
    };
    // The boundaries are cut too, so 400..700 keeps 401..699. The full range 360..830 is the
    // exception and loses nothing, 399.5..700.5 cuts the same as 400..700, and a reversed range
    // leaves nothing.
    auto cut400to700 = span(360, 400);
    for (int w : span(700, 830)) cut400to700.push_back(w);
    struct Case {
        double Start, End;
        std::vector<int> Cut;
    } cases[] = {{400, 700, cut400to700}, {360, 830, {}}, {399.5, 700.5, cut400to700}, {500, 400, span(360, 830)}};
    for (const auto &c : cases) {
        s->TvRRangeStart = c.Start;
        s->TvRRangeEnd = c.End;
        s->CalcTvRCIE();
        EXPECT_EQ(CutWavelengths(s->TvRSpectrum), c.Cut) << c.Start << ".." << c.End;
    }
    // A cut beyond the grid zeroes everything; nothing has no colour, which
    // is not the colour 0.
    s->TvRRangeStart = 900;
    s->TvRRangeEnd = 950;
    s->CalcTvRCIE();
    EXPECT_EQ(CutWavelengths(s->TvRSpectrum), span(360, 830));
    EXPECT_TRUE(std::isnan(s->TvRX));
    EXPECT_TRUE(std::isnan(s->TvRL));
}

TEST_F(PostProcessingTest, ColourResultsAreClearedWithoutTheFlagAndForNonColourKinds) {
    UseNanometrePixels(500);
    auto s = Make();
    s->Series[0].DarkSub.assign(500, 1.0);
    s->SetCIEFlag(true);
    s->CalcCIE(dkDarkSubtracted);
    EXPECT_NEAR(s->DarkSubX, 1.0 / 3, 2e-4); // equal energy
    for (std::int32_t kind : {0, 1, 2, 3}) {
        // Calculated anew each time, so that the zeros below come from this kind and not from the
        // one before.
        s->CalcCIE(dkDarkSubtracted);
        s->CalcCIE(kind);
        EXPECT_EQ(s->DarkSubX, 0) << kind;
        EXPECT_EQ(s->DarkSubSpectrum[100], 0) << kind;
    }
    s->CalcCIE(dkDarkSubtracted);
    s->SetCIEFlag(false);
    s->CalcCIE(dkAllColour);
    EXPECT_EQ(s->DarkSubY, 0);
}

// Planck's law in relative units at wavelength Nm for temperature K.
double Planck(double Nm, double K) {
    // In metres, to match the constant, which is in metre kelvins.
    const double l = Nm * 1e-9;
    return 1.0 / (std::pow(l, 5) * (std::exp(1.438776877e-2 / (l * K)) - 1));
}

// The spectrum is scaled to 1 at 560 nm, which does not affect colour. Ra is near 100 because at
// this colour temperature the reference is itself a Planck radiator, so the source is compared
// with its like. The peak of 2856 K lies near 1015 nm, beyond the last pixel at 859 nm.
TEST_F(PostProcessingTest, AbsoluteIrradianceOfIlluminantAGivesItsPublishedColour) {
    UseNanometrePixels(500);
    auto s = Make();
    auto &e = s->Series[0].AbsIrrad;
    for (int i = 0; i < 500; ++i) e[static_cast<std::size_t>(i)] = Planck(360 + i, 2856) / Planck(560, 2856);
    s->SetCIEFlag(true);
    s->CalcCIE(dkAbsIrradiance);
    EXPECT_NEAR(s->AbsIrradX, 0.4476, 2e-4);
    EXPECT_NEAR(s->AbsIrradY, 0.4074, 2e-4);
    EXPECT_NEAR(s->CCT, 2856, 5);
    EXPECT_NEAR(s->Ra, 100, 1);
    EXPECT_GT(s->DominantWavelength, 575);
    EXPECT_LT(s->DominantWavelength, 590);
    EXPECT_EQ(s->PeakWavelength, 858); // still rising at the end of the range
}

// Both ends count, so 400..410 holds 11 pixels. From 1 upwards the result is kept to two decimals,
// 12.3456 becoming 12.35; below 1 it keeps three significant digits, 0.012345 becoming 0.0123,
// where two decimals would leave just 0.01. An infinite sum is stored as 0.
TEST_F(PostProcessingTest, IrradianceSumsOverTheRangeAndKeepsSmallValuesReadable) {
    UseNanometrePixels(500);
    auto s = Make();
    s->SetCIEFlag(true);
    ASSERT_EQ(s->SetAbsRange(400, 410), 1);
    struct Case {
        double Sum, Stored;
    } cases[] = {{22, 22}, {0.012345, 0.0123}, {12.3456, 12.35}, {1.0, 1.0}, {0.00099999, 0.001}, {-0.012345, -0.0123}};
    for (const auto &c : cases) {
        s->Series[0].AbsIrrad.assign(500, c.Sum / 11); // 11 pixels of 1 nm
        s->CalcCIE(dkAbsIrradiance);
        EXPECT_DOUBLE_EQ(s->Irradiance, c.Stored) << c.Sum;
    }
    s->Series[0].AbsIrrad.assign(500, INFINITY);
    s->CalcAbsIrradCIE();
    EXPECT_EQ(s->Irradiance, 0);
}

TEST_F(PostProcessingTest, IlluminanceFollowsTheIrradianceUnit) {
    UseNanometrePixels(500);
    Quellan.AICValid = true;
    auto s = Make();
    ASSERT_EQ(s->SetAbsRange(360, 830), 1);
    s->Series[0].AbsIrrad.assign(500, 0.0);
    // Joined to its zero neighbours by straight lines, the pixel is a triangle of area 1. The
    // middle nanometre holds 0.75 of it and 0.125 falls on each side. Unit 7 is expected to give
    // the same factor as unit 0.
    s->Series[0].AbsIrrad[195] = 1.0; // 555 nm
    const double km = CX_KmaxLuminousEfficacy();
    struct Case {
        std::uint8_t Unit;
        double Lux;
    } cases[] = {{2, km}, {0, km * 0.01}, {1, km * 10}, {7, km * 0.01}};
    // The lines to its neighbours spread the pixel over 554..556 nm: the
    // 555 nm band holds 6/8 of it, each neighbour 1/8.
    const double v = (CX_VLambda(554) + 6 * CX_VLambda(555) + CX_VLambda(556)) / 8;
    for (const auto &c : cases) {
        s->AICCalPara.UnitIndex = c.Unit;
        s->CalcAbsIrradCIE();
        EXPECT_NEAR(s->Illuminance, c.Lux * v, 0.01) << int(c.Unit);
    }
}

TEST_F(PostProcessingTest, IlluminanceOfAFlatSpectrumIsKmTimesTheSumOfVLambdaInside) {
    UseNanometrePixels(500);
    Quellan.AICValid = true;
    Quellan.AICUnit = 2;
    auto s = Make();
    ASSERT_EQ(s->SetAbsRange(400, 700), 1);
    s->Series[0].AbsIrrad.assign(500, 0.5);
    s->CalcAbsIrradCIE();
    double v = 0;
    for (int w = 401; w <= 699; ++w) v += CX_VLambda(w); // the boundaries are cut
    // The function returns the full value; the stored one is rounded, hence its wider tolerance of
    // 0.005.
    EXPECT_NEAR(s->CalcIlluminance(), CX_KmaxLuminousEfficacy() * v * 0.5, 1e-9);
    EXPECT_NEAR(s->Illuminance, CX_KmaxLuminousEfficacy() * v * 0.5, 0.005);
}

TEST_F(PostProcessingTest, RangesBeyondTheSensorStopAtItsLastPixel) {
    UseNanometrePixels(100); // 360..459 nm
    auto s = Make();
    s->Series[0].AbsIrrad.assign(100, 1.0);
    // Assigned directly, as a stored setting would be, because the range ends far beyond the last
    // pixel. 440 nm is pixel 80, so 20 pixels of 1 nm and height 1 remain.
    s->AbsRangeStart = 440;
    s->AbsRangeEnd = 800; // kept from an older calibration
    s->QuasiRangeStart = 440;
    s->QuasiRangeEnd = 800;
    EXPECT_DOUBLE_EQ(s->CalcIrradiance(), 20.0); // pixels 80..99
    s->SetCIEFlag(true);
    s->CalcCIE(dkAllColour);
    EXPECT_FALSE(std::isnan(s->PeakWavelength));
}

} // namespace
} // namespace lumeris::test
