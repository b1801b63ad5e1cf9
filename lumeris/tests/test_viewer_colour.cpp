// The data viewer's colour values against the colour library and published
// CIE values, and the texts of its CIE tab and spectrum export.
#include "viewer_colour.h"

#include "app_records.h"
#include "number_texts.h"
#include "qstring_print.h"

#include "cx_colorimetry.h"
#include "kv_rounding.h"

#include <QLocale>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace lumeris::test {
namespace {

// A file of a spectrometer whose pixel i lies at First + Step * i nm, with
// every spectrum of series 0 set from one function of the wavelength.
TSpectrumFileContent FileOf(const std::function<double(double)> &Spectrum, double First = 340, double Step = 0.25,
                            int Pixels = 2401) {
    TSpectrumFileContent f;
    f.FileVersion = {2, 3, 0};
    f.PixelCount = Pixels;
    f.WavCalPara = {1, {First, Step, 0, 0}, {-First / Step, 1 / Step, 0, 0}};
    const auto n = static_cast<std::size_t>(Pixels);
    f.Wavelengths.resize(n);
    f.PixelIndex.resize(n);
    for (auto &s : f.Series)
        s = {kv::T1DRealArray(n), kv::T1DRealArray(n), kv::T1DRealArray(n),
             kv::T1DRealArray(n), kv::T1DRealArray(n), kv::T1DRealArray(n)};
    for (std::size_t i = 0; i < n; ++i) {
        const double w = First + Step * static_cast<double>(i);
        f.PixelIndex[i] = static_cast<double>(i);
        f.Wavelengths[i] = w;
        f.Series[0].DarkSub[i] = 1000 * Spectrum(w);
        f.Series[0].TvR[i] = 0.5;
        f.Series[0].AbsIrrad[i] = Spectrum(w);
    }
    f.CIEPresent = true;
    f.StandardObserver = 0;
    f.TvRLightSource = 1;
    f.TvRRangeStart = 360;
    f.TvRRangeEnd = 830;
    f.AbsRangeStart = 360;
    f.AbsRangeEnd = 830;
    f.QuasiRangeStart = 380;
    f.QuasiRangeEnd = 780;
    return f;
}

double Planck(double Kelvin, double Nm) {
    const double l = Nm * 1e-9;
    return 1e-14 / (std::pow(l, 5) * (std::exp(1.4388e-2 / (l * Kelvin)) - 1));
}

// A CIE table (wavelength,value per line), interpolated linearly.
std::function<double(double)> CieTable(const std::string &Name) {
    std::ifstream in(std::string(KV_CIE_DATA_DIR) + "/" + Name);
    std::map<double, double> table;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        double w = 0, v = 0;
        char comma = 0;
        if (s >> w >> comma >> v) table[w] = v;
    }
    EXPECT_GT(table.size(), 400u) << Name;
    return [table](double W) {
        const auto hi = table.lower_bound(W);
        if (hi == table.end()) return 0.0;
        if (hi->first == W || hi == table.begin()) return hi->second;
        const auto lo = std::prev(hi);
        return lo->second + (hi->second - lo->second) * (W - lo->first) / (hi->first - lo->first);
    };
}

// What the colour library gives for the viewer's own grid.
void ExpectLibraryValues(const TColourResults &R) {
    const kv::TColorGrid &g = R.AbsIrradSpectrum;
    double x = 0, y = 0, u = 0, v = 0;
    ASSERT_EQ(CX_CIEChromaticityCoords(g.data(), 0, 0, &x, &y), CX_OK);
    ASSERT_EQ(CX_CIEChromaticityCoords(g.data(), 2, 0, &u, &v), CX_OK);
    EXPECT_EQ(R.AbsIrradX, kv::RoundTo(x, -4));
    EXPECT_EQ(R.AbsIrradY, kv::RoundTo(y, -4));
    EXPECT_EQ(R.AbsIrradU, kv::RoundTo(u, -4));
    EXPECT_EQ(R.AbsIrradV, kv::RoundTo(v, -4));
    double ra = 0;
    std::array<double, 14> ri{};
    ASSERT_EQ(CX_CIECRI(g.data(), &ra, ri.data(), 1), CX_OK);
    EXPECT_EQ(R.Ra, kv::RoundTo(ra, -1));
    EXPECT_EQ(R.Ri[8], kv::RoundTo(ri[8], -1));
    double cct = 0;
    const double den = -2 * R.AbsIrradX + 12 * R.AbsIrradY + 3;
    ASSERT_EQ(CX_CIECCT2(4 * R.AbsIrradX / den, 6 * R.AbsIrradY / den, &cct, 1), CX_OK);
    EXPECT_EQ(R.CCT, kv::RoundTo(cct, -1));
    // The dark-subtracted spectrum is the same light, a thousand times brighter.
    EXPECT_EQ(R.DarkSubX, R.AbsIrradX);
    EXPECT_EQ(R.DarkSubV, R.AbsIrradV);
}

TEST(ViewerColour, IlluminantAFromPlancksLawMatchesTheLibraryAndTheCie) {
    const TColourResults r = ComputeViewerColour(FileOf([](double w) { return Planck(2856, w); }));
    ExpectLibraryValues(r);
    // CIE 15: illuminant A at x 0.44757, y 0.40745.
    EXPECT_NEAR(r.AbsIrradX, 0.4476, 0.0002);
    EXPECT_NEAR(r.AbsIrradY, 0.4074, 0.0002);
    EXPECT_NEAR(r.CCT, 2856, 2);
    EXPECT_NEAR(r.Ra, 100, 0.5);
}

TEST(ViewerColour, D65TableMatchesTheLibraryAndTheCie) {
    const TColourResults r = ComputeViewerColour(FileOf(CieTable("CIE_std_illum_D65.csv")));
    ExpectLibraryValues(r);
    EXPECT_NEAR(r.AbsIrradX, 0.3127, 0.0002);
    EXPECT_NEAR(r.AbsIrradY, 0.3290, 0.0002);
    EXPECT_NEAR(r.CCT, 6504, 5);
    EXPECT_NEAR(r.Ra, 100, 1);
}

TEST(ViewerColour, FlatIrradianceInWattsGivesKmTimesTheSumOfV) {
    TSpectrumFileContent f = FileOf([](double) { return 1.0; }, 360, 1, 471);
    f.IrradianceUnit = 2;
    const TColourResults r = ComputeViewerColour(f);
    double sumV = 0;
    for (int w = 360; w <= 830; ++w) sumV += CX_VLambda(w);
    EXPECT_EQ(r.Illuminance, kv::RoundTo(683 * sumV, -2));
    EXPECT_NEAR(r.Illuminance, 7.30e4, 0.01e4);
    // 1 on each of 471 pixels, each 1 nm wide.
    EXPECT_EQ(r.Irradiance, 471);
    EXPECT_EQ(r.PeakWavelength, 780); // ties move the peak to the later pixel
}

TEST(ViewerColour, IrradianceSumsOverTheAbsolutePixelRange) {
    // 11 pixels at 0.5 nm steps from 500 nm, AbsIrrad 2 each.
    TSpectrumFileContent f = FileOf([](double) { return 2.0; }, 500, 0.5, 11);
    f.AbsRangeStart = 500;
    f.AbsRangeEnd = 505;
    EXPECT_EQ(ComputeViewerColour(f).Irradiance, 11);
}

TEST(ViewerColour, IlluminanceFactorFollowsTheUnit) {
    TSpectrumFileContent f = FileOf([](double) { return 1.0; }, 360, 1, 471);
    f.IrradianceUnit = 2;
    const double lux = ComputeViewerColour(f).Illuminance;
    f.IrradianceUnit = 1;
    EXPECT_DOUBLE_EQ(ComputeViewerColour(f).Illuminance, lux * 10);
    f.IrradianceUnit = 0;
    EXPECT_DOUBLE_EQ(ComputeViewerColour(f).Illuminance, lux * 0.01);
}

TEST(ViewerColour, AbsoluteRangePastTheLastPixelLeavesIrradianceAndIlluminanceZero) {
    // 2048 pixels from 300 nm at 0.25 nm: 2100 is at 825 nm.
    TSpectrumFileContent f = FileOf([](double w) { return Planck(3000, w); }, 300, 0.25, 2048);
    f.AbsRangeEnd = 825;
    const TColourResults r = ComputeViewerColour(f);
    EXPECT_EQ(r.Irradiance, 0);
    EXPECT_EQ(r.Illuminance, 0);
    EXPECT_GT(r.CCT, 0);
    EXPECT_GT(r.PeakWavelength, 0);
}

TEST(ViewerColour, TvRRangeCutsBothEndsInclusive) {
    TSpectrumFileContent f = FileOf([](double) { return 1.0; });
    f.TvRRangeStart = 400;
    f.TvRRangeEnd = 700;
    const TColourResults r = ComputeViewerColour(f);
    EXPECT_EQ(r.TvRSpectrum[40], 0); // 400 nm
    EXPECT_EQ(r.TvRSpectrum[41], 0.5);
    EXPECT_EQ(r.TvRSpectrum[339], 0.5);
    EXPECT_EQ(r.TvRSpectrum[340], 0); // 700 nm
    EXPECT_GT(r.TvRX, 0);
    // A reflectance of 0.5 under illuminant A: L* of 50 % and the source at A.
    EXPECT_NEAR(r.TvRL, 76.07, 0.1);
    EXPECT_NEAR(r.SourceX, 0.4476, 0.0001);
}

TEST(ViewerColour, TvRRangeEndBelowTheGridEndsOnlyItsBlock) {
    TSpectrumFileContent f = FileOf([](double w) { return Planck(2856, w); });
    f.TvRRangeEnd = 350;
    const TColourResults r = ComputeViewerColour(f);
    EXPECT_EQ(r.TvRX, 0);
    EXPECT_EQ(r.TvRL, 0);
    EXPECT_GT(r.DarkSubX, 0);
    EXPECT_GT(r.AbsIrradX, 0);
}

TEST(ViewerColour, AllZeroAbsoluteIrradianceSkipsOnlyThatBlock) {
    TSpectrumFileContent f = FileOf([](double w) { return Planck(2856, w); });
    std::fill(f.Series[0].AbsIrrad.begin(), f.Series[0].AbsIrrad.end(), 0.0);
    const TColourResults r = ComputeViewerColour(f);
    EXPECT_EQ(r.AbsIrradX, 0);
    EXPECT_EQ(r.CCT, 0);
    EXPECT_EQ(r.Irradiance, 0);
    EXPECT_GT(r.TvRX, 0);
}

TEST(ViewerColour, NothingWithoutAColourBlockOrACalibration) {
    TSpectrumFileContent f = FileOf([](double w) { return Planck(2856, w); });
    f.CIEPresent = false;
    EXPECT_EQ(ComputeViewerColour(f).AbsIrradX, 0);
    f.CIEPresent = true;
    f.WavCalPara.Valid = 0;
    const TColourResults r = ComputeViewerColour(f);
    EXPECT_EQ(r.AbsIrradX, 0);
    EXPECT_EQ(r.DarkSubX, 0);
    EXPECT_EQ(r.Illuminance, 0);
}

class ViewerTexts : public ::testing::Test {
  protected:
    ViewerTexts() { QLocale::setDefault(QLocale::c()); }
};

TColourResults SampleValues() {
    TColourResults v;
    v.AbsIrradX = 0.4476;
    v.AbsIrradY = 0.4074;
    v.AbsIrradU = 0.256;
    v.AbsIrradV = 0.5245;
    v.TvRL = 76.1;
    v.TvRA = -0.5;
    v.TvRB = 2;
    v.SourceX = 0.4476;
    v.SourceY = 0.4074;
    v.CCT = 2856.1;
    v.Ra = 99.9;
    for (std::size_t i = 0; i < 14; ++i) v.Ri[i] = 90 + static_cast<double>(i);
    v.DominantWavelength = 582.5;
    v.Purity = 0;
    v.Irradiance = 1234.5;
    v.Illuminance = 0.0123;
    v.PeakWavelength = 780;
    v.FWHM = 400.25;
    v.CenterWavelength = 580.125;
    v.CentroidWavelength = 640;
    return v;
}

TEST_F(ViewerTexts, CIETabMemoForTheAbsoluteView) {
    const QStringList lines = CIEInfoLines(SampleValues(), cvAbsIrradiance, 1);
    const QStringList expected{"CIE 1931 Colorimetry Coordinates (x,y): ",
                               "    x = 0.4476;    y = 0.4074",
                               "CIE 1976 Colorimetry Coordinates (u',v'):",
                               "    u'= 0.256;    v'= 0.5245",
                               "CCT = 2856.1",
                               "Color Rendering Index: ",
                               "    CRIa = 99.9",
                               "    CRI1 = 90",
                               "    CRI2 = 91",
                               "    CRI3 = 92",
                               "    CRI4 = 93",
                               "    CRI5 = 94",
                               "    CRI6 = 95",
                               "    CRI7 = 96",
                               "    CRI8 = 97",
                               "    CRI9 = 98",
                               "    CRI10 = 99",
                               "    CRI11 = 100",
                               "    CRI12 = 101",
                               "    CRI13 = 102",
                               "    CRI14 = 103",
                               "Dominant Wavelength(DW/CW) and Excitation Purity(EP): ",
                               "    CW = 582.5;", // a purity of 0 is not above 0
                               "    EP = 0",
                               "Quasi-Mono Spectral quantities: ",
                               "    Peak: 780;",
                               "    FWHM: 400.25;",
                               "    CenterWavelength: 580.125;",
                               "    CentroidWavelength: 640",
                               "Total Irradiance = 1234.5(mW/(cm^2*nm))",
                               "Total Illuminance = 0.0123(lx)"};
    EXPECT_EQ(lines, expected);
}

TEST_F(ViewerTexts, CIETabMemoForTheTvRAndDarkViews) {
    EXPECT_EQ(
        CIEInfoLines(SampleValues(), cvTvR, 0).mid(4),
        (QStringList{"CIE 1976 UCS(L*,a*,b*):", "    L* = 76.1;    a* = -0.5;    b* = 2",
                     "Standard Illuminants 1931 Colorimetry Coordinates(x,y):", "    x = 0.4476;    y = 0.4074"}));
    EXPECT_EQ(CIEInfoLines(TColourResults{}, cvDarkSubtracted, 0),
              (QStringList{"CIE 1931 Colorimetry Coordinates (x,y): ", "    x = 0;    y = 0",
                           "CIE 1976 Colorimetry Coordinates (u',v'):", "    u'= 0;    v'= 0"}));
}

TEST_F(ViewerTexts, SpectrumExportHas471LinesOfTheFileForm) {
    TColourResults v;
    v.TvRSpectrum[0] = 1234.5;
    v.TvRSpectrum[470] = -0.25;
    const std::string csv = SpectrumCsvText(ViewSpectrum(v, cvTvR));
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 471);
    EXPECT_TRUE(csv.starts_with("360, 1.23450000000000E+0003\r\n361, 0.00000000000000E+0000\r\n"));
    EXPECT_TRUE(csv.ends_with("830,-2.50000000000000E-0001\r\n"));
}

} // namespace
} // namespace lumeris::test
