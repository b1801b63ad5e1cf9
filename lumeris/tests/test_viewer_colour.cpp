// The data viewer's colour values against the colour library and published
// CIE values, and the texts of its CIE tab and spectrum export.
#include "viewer_colour.h"

#include "app_records.h"
#include "cie_page.h"
#include "event_log.h"
#include "number_texts.h"
#include "qstring_print.h"
#include "report_texts.h"
#include "spectrometer_fixture.h"
#include "spectrum_file.h"
#include "spc_file.h"

#include "cx_colorimetry.h"
#include "kv_rounding.h"
#include "kv_test_line_source.h"

#include <QLocale>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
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
    // With the default arguments the pixels run from 340 to 340 + 0.25 * 2400 = 940 nm, which
    // covers the colour grid of 360 to 830 nm with room at both ends.
    TSpectrumFileContent f;
    f.FileVersion = {2, 3, 0};
    f.PixelCount = Pixels;
    // The first polynomial turns a pixel into a wavelength and the second is its inverse. With the
    // defaults pixel = -1360 + 4 * nm, so 360 nm is pixel 80. The two must agree, or wavelength
    // ranges would select other pixels than the ones filled below.
    f.WavCalPara = {1, {First, Step, 0, 0}, {-First / Step, 1 / Step, 0, 0}};
    const auto n = static_cast<std::size_t>(Pixels);
    f.Wavelengths.resize(n);
    f.PixelIndex.resize(n);
    // All series get arrays of the full pixel count, though only series 0 is given values.
    for (auto &s : f.Series)
        s = {kv::T1DRealArray(n), kv::T1DRealArray(n), kv::T1DRealArray(n),
             kv::T1DRealArray(n), kv::T1DRealArray(n), kv::T1DRealArray(n)};
    for (std::size_t i = 0; i < n; ++i) {
        const double w = First + Step * static_cast<double>(i);
        f.PixelIndex[i] = static_cast<double>(i);
        f.Wavelengths[i] = w;
        // The factor of 1000 changes the brightness and not the colour, so the chromaticities of
        // DarkSub and AbsIrrad can be compared for equality.
        f.Series[0].DarkSub[i] = 1000 * Spectrum(w);
        // The TvR spectrum is flat at one half whatever Spectrum returns.
        f.Series[0].TvR[i] = 0.5;
        f.Series[0].AbsIrrad[i] = Spectrum(w);
    }
    // These settings let each colour block be computed; a test then changes just the one it is
    // about. Light source 1 gives illuminant A as the source of the TvR values.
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

// Planck's law with the wavelength converted to metres and 1.4388e-2 m K as the second radiation
// constant. The leading factor only scales the result, so chromaticity, CCT and colour rendering
// do not depend on it, but irradiance and illuminance do.
double Planck(double Kelvin, double Nm) {
    const double l = Nm * 1e-9;
    return 1e-14 / (std::pow(l, 5) * (std::exp(1.4388e-2 / (l * Kelvin)) - 1));
}

// Column Column (1 the first after the wavelength) of a CIE table
// (wavelength,value,... per line), interpolated linearly; 0 outside it.
std::function<double(double)> CieTable(const std::string &Name, int Column = 1, std::size_t MinRows = 400) {
    // A file that cannot be opened leaves the table empty, which the check of MinRows then
    // reports.
    std::ifstream in(std::string(KV_CIE_DATA_DIR) + "/" + Name);
    std::map<double, double> table;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        double w = 0, v = 0;
        char comma = 0;
        // Lines that do not begin with a number, such as a heading or an empty line, are skipped.
        if (!(s >> w)) continue;
        // Each turn reads a comma and a value, so v ends up holding the wanted column. A line with
        // too few columns leaves the stream failed, and the next line then keeps it out of the
        // table.
        for (int c = 0; c < Column && s >> comma >> v;) ++c;
        if (s) table[w] = v;
    }
    EXPECT_GE(table.size(), MinRows) << Name;
    // The lambda holds its own copy of the table and can outlive this function.
    return [table](double W) {
        // lower_bound finds the first row at or above W. An exact hit returns that row's value;
        // otherwise the value lies between this row and the one before. With rows at 400 and 405
        // nm, 402 nm takes the lower value plus two fifths of the difference.
        const auto hi = table.lower_bound(W);
        if (hi == table.end()) return 0.0;
        if (hi->first == W || hi == table.begin()) return hi->second;
        const auto lo = std::prev(hi);
        return lo->second + (hi->second - lo->second) * (W - lo->first) / (hi->first - lo->first);
    };
}

// What the colour library gives for the viewer's own grid.
void ExpectLibraryValues(const TColourResults &R) {
    // The library gets the very grid the viewer computed, so this checks the steps after
    // resampling. The resampling itself is checked by the tests that compare with published
    // values.
    const kv::TColorGrid &g = R.AbsIrradSpectrum;
    double x = 0, y = 0, u = 0, v = 0;
    ASSERT_EQ(CX_CIEChromaticityCoords(g.data(), 0, 0, &x, &y), CX_OK);
    ASSERT_EQ(CX_CIEChromaticityCoords(g.data(), 2, 0, &u, &v), CX_OK);
    // A RoundTo digit of -4 keeps four decimals and -1 keeps one. The comparison is exact because
    // both sides are rounded in the same way.
    EXPECT_EQ(R.AbsIrradX, kv::RoundTo(x, -4));
    EXPECT_EQ(R.AbsIrradY, kv::RoundTo(y, -4));
    EXPECT_EQ(R.AbsIrradU, kv::RoundTo(u, -4));
    EXPECT_EQ(R.AbsIrradV, kv::RoundTo(v, -4));
    double ra = 0;
    std::array<double, 14> ri{};
    ASSERT_EQ(CX_CIECRI(g.data(), &ra, ri.data(), 1), CX_OK);
    EXPECT_EQ(R.Ra, kv::RoundTo(ra, -1));
    // Ri counts from 0, so index 8 is the ninth rendering index, CRI9 in the texts.
    EXPECT_EQ(R.Ri[8], kv::RoundTo(ri[8], -1));
    double cct = 0;
    // The CCT takes CIE 1960 u, v, here derived from x, y after their rounding to four decimals;
    // unrounded values could change the last digit of the CCT. For x 0.4476 and y 0.4074 the
    // divisor is 6.9936, giving u 0.2560 and v 0.3495.
    const double den = -2 * R.AbsIrradX + 12 * R.AbsIrradY + 3;
    ASSERT_EQ(CX_CIECCT2(4 * R.AbsIrradX / den, 6 * R.AbsIrradY / den, &cct, 1), CX_OK);
    EXPECT_EQ(R.CCT, kv::RoundTo(cct, -1));
    // The dark-subtracted spectrum is the same light, a thousand times brighter.
    EXPECT_EQ(R.DarkSubX, R.AbsIrradX);
    EXPECT_EQ(R.DarkSubV, R.AbsIrradV);
}

TEST(ViewerColour, IlluminantAFromPlancksLawMatchesTheLibraryAndTheCie) {
    // The wavelengths are in air-free Planck form at 2856 K, the temperature that also serves as
    // the expected CCT below.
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
    // 471 pixels at 1 nm from 360 nm end at 830 nm, so each pixel falls on one value of the colour
    // grid.
    TSpectrumFileContent f = FileOf([](double) { return 1.0; }, 360, 1, 471);
    f.IrradianceUnit = 2;
    const TColourResults r = ComputeViewerColour(f);
    double sumV = 0;
    for (int w = 360; w <= 830; ++w) sumV += CX_VLambda(w);
    // 683 lm/W is the luminous efficacy that turns V-weighted watts into lumens; with unit 2 no
    // further factor applies.
    EXPECT_EQ(r.Illuminance, kv::RoundTo(683 * sumV, -2));
    EXPECT_NEAR(r.Illuminance, 7.30e4, 0.01e4);
    // 1 on each of 471 pixels, each 1 nm wide.
    EXPECT_EQ(r.Irradiance, 471);
    // The search stays inside the quasi range that FileOf sets, so the last tie is at 780 nm and
    // not at the last pixel, 830 nm.
    EXPECT_EQ(r.PeakWavelength, 780); // ties move the peak to the later pixel
}

TEST(ViewerColour, IrradianceSumsOverTheAbsolutePixelRange) {
    // 11 pixels at 0.5 nm steps from 500 nm, AbsIrrad 2 each.
    TSpectrumFileContent f = FileOf([](double) { return 2.0; }, 500, 0.5, 11);
    // The limits fall on the first and the last pixel and both count: 11 pixels * 2 * 0.5 nm = 11.
    // Leaving out one end would give 10.
    f.AbsRangeStart = 500;
    f.AbsRangeEnd = 505;
    EXPECT_EQ(ComputeViewerColour(f).Irradiance, 11);
}

// The factor applies before the rounding, as in the values the main window
// saves.
TEST(ViewerColour, IlluminanceFactorFollowsTheUnit) {
    TSpectrumFileContent f = FileOf([](double) { return 1.0; }, 360, 1, 471);
    double sumV = 0;
    for (int w = 360; w <= 830; ++w) sumV += CX_VLambda(w);
    // Each pair is a unit index and its factor relative to unit 2. Rounding before the factor
    // would show: with factor 10 the second decimal would then be 0 for every value.
    for (const auto &[unit, factor] : {std::pair{2, 1.0}, {1, 10.0}, {0, 0.01}}) {
        f.IrradianceUnit = unit;
        EXPECT_EQ(ComputeViewerColour(f).Illuminance, kv::RoundTo(sumV * 683 * factor, -2)) << unit;
    }
}

TEST(ViewerColour, AbsoluteRangePastTheLastPixelLeavesIrradianceAndIlluminanceZero) {
    // 2048 pixels from 300 nm at 0.25 nm: 2100 is at 825 nm.
    TSpectrumFileContent f = FileOf([](double w) { return Planck(3000, w); }, 300, 0.25, 2048);
    // The last pixel, 2047, lies at 811.75 nm, while 825 nm asks for pixel (825 - 300) / 0.25 =
    // 2100. The sums over the absolute range are then not formed, but the CCT and the peak, which
    // do not use them, are still there.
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
    // Index k of the grid is 360 + k nm. The values at the two limits are themselves cut to 0, and
    // the first and last kept are at 401 and 699 nm.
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
    // An end of 350 nm lies below the grid's first wavelength and below the range's start, so no
    // TvR value is left and that block keeps its zeros. The other two spectra must not be
    // affected.
    f.TvRRangeEnd = 350;
    const TColourResults r = ComputeViewerColour(f);
    EXPECT_EQ(r.TvRX, 0);
    EXPECT_EQ(r.TvRL, 0);
    EXPECT_GT(r.DarkSubX, 0);
    EXPECT_GT(r.AbsIrradX, 0);
}

TEST(ViewerColour, AllZeroAbsoluteIrradianceSkipsOnlyThatBlock) {
    TSpectrumFileContent f = FileOf([](double w) { return Planck(2856, w); });
    // Only AbsIrrad is cleared; DarkSub and TvR keep their light. The results of the skipped block
    // stay at their initial 0 in the viewer.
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
    // The flag is set again so that the missing calibration alone causes the second empty result.
    f.CIEPresent = true;
    f.WavCalPara.Valid = 0;
    const TColourResults r = ComputeViewerColour(f);
    EXPECT_EQ(r.AbsIrradX, 0);
    EXPECT_EQ(r.DarkSubX, 0);
    EXPECT_EQ(r.Illuminance, 0);
}

// The main window and the viewer on one spectrum: the main window's pixel i
// at 360 + i nm, and the file it would save.
class SameSpectrum : public SpectrometerTest {
  protected:
    // The results are held by value, so they stay valid when a later Compute replaces Main_.
    struct Both {
        TColourResults Main, Viewer;
    };

    Both Compute(const std::function<double(double)> &Spectrum, int Observer, double AbsStart = 360,
                 double AbsEnd = 830) {
        // The pixel layout must be set before Make, and observer, range and spectrum before
        // CalcCIE, which works from what it finds at that moment.
        UseNanometrePixels(471);
        Main_ = Make();
        Main_->SetCIEFlag(true);
        Main_->StandardObserver = static_cast<std::uint8_t>(Observer);
        Main_->AbsRangeStart = AbsStart;
        Main_->AbsRangeEnd = AbsEnd;
        for (std::size_t i = 0; i < 471; ++i) Main_->Series[0].AbsIrrad[i] = Spectrum(360.0 + static_cast<double>(i));
        Main_->CalcCIE(dkAbsIrradiance);
        // The file gets the same spectrum, observer and range as the window, so a difference
        // between the two results comes from the calculation and not from the input.
        TSpectrumFileContent f = FileOf(Spectrum, 360, 1, 471);
        f.StandardObserver = Observer;
        f.AbsRangeStart = AbsStart;
        f.AbsRangeEnd = AbsEnd;
        return {ColourResultsOf(*Main_), ComputeViewerColour(f)};
    }

    // Kept after Compute returns because tests build pages and files from it; it holds the
    // spectrum of the latest call.
    std::unique_ptr<TSpectrometer> Main_;
};

// CIE 15:2004 Tables T.3 and T.8.1: chromaticity under each observer where
// published (0 where not), CCT (to 10 K for the F lamps) and Ra.
struct Published {
    const char *Name;
    std::function<double(double)> Spectrum;
    double X2, Y2, X10, Y10, CCT, CCTTolerance, Ra;
};

std::vector<Published> PublishedLights() {
    std::vector<Published> lights{
        {"A", [](double w) { return Planck(2856, w); }, 0.44757, 0.40745, 0.45117, 0.40594, 2856, 2, 100},
        {"D65", CieTable("CIE_std_illum_D65.csv"), 0.31271, 0.32902, 0.31382, 0.33100, 6504, 5, 100},
    };
    // One entry per lamp, F1 to F12 in order; entry j belongs to column j + 1 of the table, whose
    // first column is the wavelength. The table has a row every 5 nm, hence the lower minimum of
    // 81 rows. The tolerance of 15 K allows for CCTs given to 10 K.
    constexpr double fCCT[] = {6430, 4230, 3450, 2940, 6350, 4150, 6500, 5000, 4150, 5000, 4000, 3000};
    constexpr double fRa[] = {76, 64, 57, 51, 72, 59, 90, 95, 90, 81, 83, 83};
    for (int j = 0; j < 12; ++j)
        lights.push_back({"F", CieTable("cie_illuminants_F1_F12_5nm.csv", j + 1, 81), 0, 0, 0, 0, fCCT[j], 15, fRa[j]});
    return lights;
}

TEST_F(SameSpectrum, CctAndRenderingBelongToThe2DegreeObserverWhicheverIsShown) {
    for (const Published &p : PublishedLights()) {
        // Observer 0 is the 2 degree observer and 1 the 10 degree one.
        const Both two = Compute(p.Spectrum, 0);
        const Both ten = Compute(p.Spectrum, 1);
        for (const TColourResults *r : {&two.Main, &two.Viewer, &ten.Main, &ten.Viewer}) {
            // The F lamps share one name, so the messages add the published CCT.
            EXPECT_NEAR(r->CCT, p.CCT, p.CCTTolerance) << p.Name << " CCT " << p.CCT;
            EXPECT_NEAR(r->Ra, p.Ra, 1) << p.Name << " CCT " << p.CCT;
            // These must be equal to the last bit: the 10 degree results come from the same 2
            // degree calculation, not from one that is merely close.
            EXPECT_EQ(r->CCT, two.Main.CCT) << p.Name << " CCT " << p.CCT;
            EXPECT_EQ(r->Ra, two.Main.Ra) << p.Name << " CCT " << p.CCT;
            EXPECT_EQ(r->Ri, two.Main.Ri) << p.Name << " CCT " << p.CCT;
        }
        // The chromaticity shown follows the observer.
        for (const TColourResults *r : {&two.Main, &two.Viewer}) {
            // A 0 marks a chromaticity that the table above does not give, and is not a value to
            // compare with.
            if (p.X2 == 0) continue;
            EXPECT_NEAR(r->AbsIrradX, p.X2, 2e-4) << p.Name;
            EXPECT_NEAR(r->AbsIrradY, p.Y2, 2e-4) << p.Name;
        }
        for (const TColourResults *r : {&ten.Main, &ten.Viewer}) {
            if (p.X10 == 0) continue;
            EXPECT_NEAR(r->AbsIrradX, p.X10, 2e-4) << p.Name;
            EXPECT_NEAR(r->AbsIrradY, p.Y10, 2e-4) << p.Name;
        }
        EXPECT_EQ(ten.Main.AbsIrradX, ten.Viewer.AbsIrradX) << p.Name;
        EXPECT_EQ(ten.Main.DominantWavelength, ten.Viewer.DominantWavelength) << p.Name;
    }
}

// An absolute range inside the grid (a sensor that ends at 755 nm, as the
// mercury-argon lamp's does): the viewer shows what the window showed.
TEST_F(SameSpectrum, AbsoluteRangeInsideTheGridGivesTheWindowsValues) {
    for (const Published &p : PublishedLights()) {
        // The start of 402.4 nm lies between two pixels, so window and viewer must also settle a
        // fractional limit in the same way.
        const Both b = Compute(p.Spectrum, 0, 402.4, 755);
        // The resampled spectra are compared first; if they differ, the differences in the values
        // below follow from that.
        EXPECT_EQ(b.Viewer.AbsIrradSpectrum, b.Main.AbsIrradSpectrum) << p.Name << " CCT " << p.CCT;
        for (double TColourResults::*v :
             {&TColourResults::AbsIrradX, &TColourResults::AbsIrradY, &TColourResults::AbsIrradV, &TColourResults::CCT,
              &TColourResults::Ra, &TColourResults::DominantWavelength, &TColourResults::Illuminance})
            EXPECT_EQ(b.Viewer.*v, b.Main.*v) << p.Name << " CCT " << p.CCT;
        EXPECT_EQ(b.Viewer.Ri, b.Main.Ri) << p.Name << " CCT " << p.CCT;
    }
}

// A lamp whose lines are narrower than a nanometre, on 0.14 nm pixels:
// wherever its lines fall between whole nanometres, the main window and the
// viewer give the chromaticity and illuminance of the energy in each
// nanometre, within 1 %.
TEST_F(SpectrometerTest, LineSourceColourIsThatOfTheEnergyOfEachNanometre) {
    // 340 + 0.14 * 3647 = 850.58 nm, so the pixels reach past both ends of the grid.
    constexpr double First = 340, Pitch = 0.14;
    constexpr int Pixels = 3648;
    Quellan.Property.PixelCount = Pixels;
    Quellan.HasWavCal = true;
    // The second four coefficients are the inverse of the first: pixel = (nm - 340) / 0.14.
    Quellan.WavCoefs = {First, Pitch, 0, 0, -First / Pitch, 1 / Pitch, 0, 0};
    // The lines move in steps of 0.1 nm from 0.1 to 0.9 nm, so they meet the pixels and the
    // borders of the nanometre bands at different places.
    for (int tenth = 1; tenth <= 9; ++tenth) {
        const kv::test::LineSource lamp{.Shift = tenth / 10.0, .Scale = 1000};
        kv::TColorGrid bands{};
        double lux = 0;
        for (std::size_t k = 0; k < bands.size(); ++k) {
            const double nm = 360.0 + static_cast<double>(k);
            // The band of a whole nanometre reaches half a nanometre to each side, so neighbouring
            // bands meet without gap or overlap. This is the reference: the energy comes from the
            // lamp model and not from sampled pixels.
            bands[k] = lamp.Energy(nm - 0.5, nm + 0.5);
            lux += 683 * CX_VLambda(static_cast<std::int32_t>(nm)) * bands[k];
        }
        double x = 0, y = 0;
        ASSERT_EQ(CX_CIEChromaticityCoords(bands.data(), 0, 0, &x, &y), CX_OK);

        auto main = Make();
        main->SetCIEFlag(true);
        // Unit 2 has the illuminance factor 1 and must match the file's unit below, or lux could
        // not be compared with either result.
        main->AICCalPara.UnitIndex = 2;
        main->AbsRangeStart = 360;
        main->AbsRangeEnd = 830;
        for (std::size_t p = 0; p < Pixels; ++p)
            main->Series[0].AbsIrrad[p] = lamp.Density(First + Pitch * static_cast<double>(p));
        main->CalcCIE(dkAbsIrradiance);
        // The file samples the same density at the same pixel wavelengths as the loop above.
        TSpectrumFileContent file = FileOf([&](double nm) { return lamp.Density(nm); }, First, Pitch, Pixels);
        file.IrradianceUnit = 2;
        const TColourResults viewer = ComputeViewerColour(file);
        // A spectrometer is itself a TColourResults; the cast gives both list entries the same
        // pointer type, which the braced list needs.
        for (const TColourResults *r : {static_cast<const TColourResults *>(main.get()), &viewer}) {
            EXPECT_NEAR(r->AbsIrradX, x, 0.01 * x) << lamp.Shift;
            EXPECT_NEAR(r->AbsIrradY, y, 0.01 * y) << lamp.Shift;
            EXPECT_NEAR(r->Illuminance, lux, 0.01 * lux) << lamp.Shift;
        }
    }
}

bool Logged(std::string_view Text) {
    const auto &records = AppEventLog().Records();
    // A part of the message is enough, so the log text may hold more around it.
    return std::any_of(records.begin(), records.end(),
                       [&](const tEvntRecord &R) { return R.Msg.find(Text) != std::string::npos; });
}

TEST_F(SameSpectrum, ValuesTheColourLibraryCannotGiveAreNotAvailableNeverZero) {
    QLocale::setDefault(QLocale::c());
    // A single line lies far from the Planckian locus: it has a chromaticity
    // and a dominant wavelength, but no CCT and so no colour rendering.
    Compute([](double w) { return Planck(2856, w); }, 0); // the CCT succeeds first
    // On pixels 1 nm apart this lights three of them: 549, 550 and 551 nm.
    const auto line = [](double w) { return std::abs(w - 550) < 2 ? 1.0 : 0.0; };
    // The earlier call with a Planck spectrum gave a valid CCT, so a value left over from it would
    // show here as a number instead of NaN.
    const Both b = Compute(line, 0);
    for (const TColourResults *r : {&b.Main, &b.Viewer}) {
        EXPECT_GT(r->AbsIrradX, 0.2);
        EXPECT_NEAR(r->DominantWavelength, 550, 1);
        EXPECT_TRUE(std::isnan(r->CCT));
        EXPECT_TRUE(std::isnan(r->Ra));
        EXPECT_TRUE(std::isnan(r->Ri[13]));
    }
    EXPECT_TRUE(Logged("CCT of the absolute irradiance"));

    // On screen and in reports: not available.
    const QStringList memo = CIEInfoLines(b.Viewer, cvAbsIrradiance, 0, std::nullopt);
    // The viewer's memo, the window's page and the report each place the separator differently, so
    // each text is checked in its own form.
    EXPECT_TRUE(memo.contains("CCT = n/a"));
    EXPECT_TRUE(memo.contains("    CRIa = n/a"));
    const std::vector<std::string> page = BuildCIEPage(*Main_, dkAbsIrradiance, '.').MemoLines;
    EXPECT_THAT(page, ::testing::Contains("CCT: n/a"));
    EXPECT_THAT(page, ::testing::Contains("    CRIa: n/a"));
    const QStringList report = ColourReportLines(b.Main, ColourRangesOf(*Main_), dkAbsIrradiance, 0);
    EXPECT_TRUE(report.contains("CCT :n/a"));
    EXPECT_TRUE(report.filter("CRIa : n/a").size() == 1) << report.join('\n').toStdString();

    // In the text and data files: NAN; in the SPC file its marker.
    for (const kv::tKV_FT_Descriptor *d : {&kv::CsvFileDesc, &kv::TxtFileDesc}) {
        const std::string text = BuildSpectrumFile(*Main_, *Main_, std::nullopt, *d, {2026, 1, 2, 3, 4, 5});
        // The search covers both lines with their line ends, so CRIa must follow directly after
        // CCT and nothing may stand after NAN.
        EXPECT_NE(text.find("\r\nCCT,NAN\r\nCRIa,NAN\r\n"), std::string::npos) << d->Ext;
    }
    const auto spc = ReadSpc(BuildSpcFile(*Main_, *Main_, std::nullopt, {2026, 1, 2, 3, 4, 5}));
    ASSERT_TRUE(spc.Log);
    const auto block = ReadSpcColourBlock(*spc.Log);
    ASSERT_TRUE(block);
    // The block is built and read back. The marker is an ordinary number that equals itself,
    // unlike NaN, so EXPECT_EQ works on it.
    EXPECT_EQ(block->CCT, SpcNotAvailable);
    EXPECT_EQ(block->CRIa, SpcNotAvailable);
    EXPECT_NE(block->AbsIntenX, SpcNotAvailable);

    // Nothing to measure: no chromaticity either.
    const Both none = Compute([](double) { return 0.0; }, 0);
    // For a dark spectrum the main window gives NaN, while the viewer leaves its skipped block at
    // 0, so only the window's results are looked at here.
    EXPECT_TRUE(std::isnan(none.Main.AbsIrradX));
    EXPECT_TRUE(std::isnan(none.Main.CCT));
    EXPECT_TRUE(std::isnan(none.Main.DominantWavelength));
    EXPECT_TRUE(Logged("chromaticity x, y of the absolute irradiance"));
}

class ViewerTexts : public ::testing::Test {
  protected:
    // The C locale makes the point the decimal separator in the expected texts, whatever the
    // machine's settings.
    ViewerTexts() { QLocale::setDefault(QLocale::c()); }
};

// The values are chosen to be told apart in the text and do not describe one real light. Ri runs
// from 90 to 103, so a swapped or missing index shows, and values above 100 must be printed as
// they are.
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
    const QStringList lines = CIEInfoLines(SampleValues(), cvAbsIrradiance, 1, std::nullopt);
    // Trailing zeros are dropped, so 0.2560 shows as 0.256, and whole numbers have no decimal
    // point.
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
                               "Total Irradiance = 1234.5(mW/cm^2)",
                               "Total Illuminance = 0.0123(lx)"};
    EXPECT_EQ(lines, expected);
}

TEST_F(ViewerTexts, CIETabMemoForTheTvRAndDarkViews) {
    // mid(4) skips the x, y and u', v' lines that begin each view's memo, and compares what the
    // TvR view adds.
    EXPECT_EQ(
        CIEInfoLines(SampleValues(), cvTvR, 0, std::nullopt).mid(4),
        (QStringList{"CIE 1976 UCS(L*,a*,b*):", "    L* = 76.1;    a* = -0.5;    b* = 2",
                     "Standard Illuminants 1931 Colorimetry Coordinates(x,y):", "    x = 0.4476;    y = 0.4074"}));
    // The dark-subtracted view ends after those four lines, and untouched results print as 0.
    EXPECT_EQ(CIEInfoLines(TColourResults{}, cvDarkSubtracted, 0, std::nullopt),
              (QStringList{"CIE 1931 Colorimetry Coordinates (x,y): ", "    x = 0;    y = 0",
                           "CIE 1976 Colorimetry Coordinates (u',v'):", "    u'= 0;    v'= 0"}));
}

TEST_F(ViewerTexts, SpectrumExportHas471LinesOfTheFileForm) {
    TColourResults v;
    v.TvRSpectrum[0] = 1234.5;
    v.TvRSpectrum[470] = -0.25;
    const std::string csv = SpectrumCsvText(ViewSpectrum(v, cvTvR));
    // Each line, the last included, ends with CR LF, so counting the LF characters counts the
    // lines.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 471);
    // A number that is not negative has a blank where the minus sign would stand, which keeps the
    // columns aligned. The mantissa has 14 decimals and the exponent a sign and four digits.
    EXPECT_TRUE(csv.starts_with("360, 1.23450000000000E+0003\r\n361, 0.00000000000000E+0000\r\n"));
    EXPECT_TRUE(csv.ends_with("830,-2.50000000000000E-0001\r\n"));
}

} // namespace
} // namespace lumeris::test
