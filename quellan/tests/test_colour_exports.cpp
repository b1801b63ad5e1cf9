// The colour exports on one simulated spectrometer: their argument checks,
// the colour of a Planckian lamp as the library delivers its frames, against
// the colorimetry library's answer for the lamp itself, of a line source
// against the energy of its lines, and spectra holding values that are not
// numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "cx_colorimetry.h"
#include "kv_lparray.h"
#include "library_fixture.h"
#include "kv_test_line_source.h"

namespace {

using quellan::test::LibraryTest;

constexpr std::int32_t Pixels = 3648;

class ColourExports : public LibraryTest {
  protected:
    void SetUp() override {
        LibraryTest::SetUp();
        Load("default");
    }
};

TEST_F(ColourExports, RefuseMissingArgumentsAndLeaveTheOutputs) {
    ASSERT_EQ(KVLYN_InitDevice(0), 1);
    const std::vector<double> Spectrum(Pixels, 1.0);
    const double *Data = Spectrum.data();
    double x = -7, y = -7, Cri[15] = {-7};
    std::int32_t Cct = -7, Packed[22] = {-7};
    struct Call {
        std::int32_t Dev, Slice;
        const double *Spectrum;
        bool WithOutputs;
    };
    const Call Calls[] = {
        {1, 1, nullptr, true}, // no spectrum
        {1, 1, Data, false},   // no outputs
        {2, 1, Data, true},    // no such device
        {1, 2, Data, true},    // no such slice
        {1, 1, Data, true},    // no wavelength calibration
    };
    for (const Call &C : Calls) {
        SCOPED_TRACE(::testing::Message() << C.Dev << "/" << C.Slice << "/" << C.WithOutputs);
        double *X = C.WithOutputs ? &x : nullptr;
        EXPECT_EQ(KVLYN_GetDeviceSpectrometerCIE1931Coords(C.Dev, C.Slice, C.Spectrum, X, &y), -1);
        EXPECT_EQ(KVLYN_GetDeviceSpectrometerCIE1976Coords(C.Dev, C.Slice, C.Spectrum, &x,
                                                           C.WithOutputs ? &y : nullptr),
                  -1);
        EXPECT_EQ(KVLYN_GetDeviceSpectrometerCCT(C.Dev, C.Slice, C.Spectrum,
                                                 C.WithOutputs ? &Cct : nullptr),
                  -1);
        EXPECT_EQ(KVLYN_GetDeviceSpectrometerCRIs(C.Dev, C.Slice, C.Spectrum,
                                                  C.WithOutputs ? Cri : nullptr),
                  -1);
        EXPECT_EQ(KVLYN_GetDeviceSpectrometerCIEPara(C.Dev, C.Slice, 31, C.Spectrum,
                                                     C.WithOutputs ? Packed : nullptr),
                  -1);
    }
    EXPECT_EQ(x, -7);
    EXPECT_EQ(y, -7);
    EXPECT_EQ(Cct, -7);
    EXPECT_EQ(Cri[0], -7);
    EXPECT_EQ(Packed[0], -7);
}

// Planck's law (relative) at 2856 K: CIE illuminant A.
double Planck(double nm) {
    constexpr double Kelvin = 2856;
    return 1.0 / (std::pow(nm / 1000, 5) * std::expm1(1.4388e7 / (nm * Kelvin)));
}

// The lamp's counts per ms at its brightest on the sensor (near 1015 nm).
constexpr double PeakCountsPerMs = 4000;
constexpr double PeakNm = 1015;
constexpr std::int32_t ExposureUs = 10000;

// Frames come from the simulated camera through the running engine.
TEST_F(ColourExports, PlanckianLampMatchesTheColorimetryLibrary) {
    ExposeOnRealTime();
    const auto Camera = kvsim::cameraAt(kvsim::bus(), 0);
    ASSERT_TRUE(Camera);
    // 300 nm at pixel 0, 0.2 nm per pixel: every whole nanometre falls on a pixel.
    Camera->setWavelengthAxis({{300, 0.2, 0, 0}});
    Camera->setNoise(false);
    Camera->setScene(kvsim::spectrumScene(
        [](double nm) { return PeakCountsPerMs * Planck(nm) / Planck(PeakNm); }));
    const double Wavelength[8] = {300, 0.2, 0, 0, -1500, 5, 0, 0};

    ASSERT_EQ(KVLYN_InitDevice(0), 1);
    ASSERT_EQ(KVLYN_SaveDeviceSpectrometerWavCalPara(1, 1, Wavelength), 1);
    // The optical black takes the sensor's dark level off.
    ASSERT_EQ(KVLYN_SetDeviceSpectrometerAutoDarkStatus(1, 1, 1), 1);
    ASSERT_EQ(KVLYN_SetDeviceExposureTime(1, ExposureUs), ExposureUs);
    ASSERT_EQ(KVLYN_StartFrameGrab(KVLYN_SINGLE_GRAB), 1);
    TFrameArrayRecord *Frame = nullptr;
    ASSERT_EQ(KVLYN_GetDeviceSpectrometerFrameData(1, 1, 1, &Frame), 1);
    ASSERT_EQ(kv_lparray_count(Frame->Calib), Pixels);
    const std::vector<double> Delivered(Frame->Calib, Frame->Calib + Pixels);
    // Pixel 5 (nm - 300) saw the lamp at nm for the exposure, to a count.
    for (double nm : {400.0, 550.0, 700.0})
        EXPECT_NEAR(Delivered[static_cast<std::size_t>(5 * (nm - 300))],
                    PeakCountsPerMs * ExposureUs / 1000 * Planck(nm) / Planck(PeakNm), 1.0)
            << nm;

    double x = 0, y = 0, u = 0, v = 0, Cri[15] = {};
    std::int32_t Cct = 0, Packed[22] = {};
    ASSERT_EQ(KVLYN_GetDeviceSpectrometerCIE1931Coords(1, 1, Delivered.data(), &x, &y), 1);
    ASSERT_EQ(KVLYN_GetDeviceSpectrometerCIE1976Coords(1, 1, Delivered.data(), &u, &v), 1);
    ASSERT_EQ(KVLYN_GetDeviceSpectrometerCCT(1, 1, Delivered.data(), &Cct), 1);
    ASSERT_EQ(KVLYN_GetDeviceSpectrometerCRIs(1, 1, Delivered.data(), Cri), 1);
    ASSERT_EQ(KVLYN_GetDeviceSpectrometerCIEPara(1, 1, 31, Delivered.data(), Packed), 1);

    // The library's answer for the lamp itself, on 360..830 nm.
    std::array<double, CX_SPECTRUM_SAMPLES> Lamp;
    for (int k = 0; k < CX_SPECTRUM_SAMPLES; ++k) Lamp[k] = Planck(CX_SPECTRUM_FIRST_NM + k);
    double Lx = 0, Ly = 0, Lu = 0, Lv = 0, Lu60 = 0, Lv60 = 0, LCct = 0, LRa = 0;
    std::array<double, CX_SPECIAL_CRI_COUNT> LRi{};
    ASSERT_EQ(CX_CIEChromaticityCoords(Lamp.data(), CX_SYSTEM_CIE1931_XY, 0, &Lx, &Ly), CX_OK);
    ASSERT_EQ(CX_CIEChromaticityCoords(Lamp.data(), CX_SYSTEM_CIE1976_UV, 0, &Lu, &Lv), CX_OK);
    ASSERT_EQ(CX_CIEChromaticityCoords(Lamp.data(), CX_SYSTEM_CIE1960_UV, 0, &Lu60, &Lv60), CX_OK);
    ASSERT_EQ(CX_CIECCT(Lamp.data(), &LCct, CX_CCT_OHNO2013), CX_OK);
    ASSERT_EQ(CX_CIECRI(Lamp.data(), &LRa, LRi.data(), CX_CRI_CIE13_3), CX_OK);

    // Rounded to 4 decimals, after the counts' own rounding.
    EXPECT_NEAR(x, Lx, 1e-4);
    EXPECT_NEAR(y, Ly, 1e-4);
    EXPECT_NEAR(u, Lu, 1e-4);
    EXPECT_NEAR(v, Lv, 1e-4);
    EXPECT_NEAR(Cct, LCct, 1.0);
    EXPECT_NEAR(Cri[0], LRa, 0.15);
    for (std::size_t i = 0; i < LRi.size(); ++i) EXPECT_NEAR(Cri[1 + i], LRi[i], 0.15) << i;
    const double Expected[8] = {Lx * 1e4, Ly * 1e4, Lu60 * 1e4, Lv60 * 1e4,
                                Lu * 1e4, Lv * 1e4, LCct,       LRa * 10};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_NEAR(Packed[i], Expected[i], 1.0) << i;
    for (std::size_t i = 0; i < LRi.size(); ++i) EXPECT_NEAR(Packed[8 + i], LRi[i] * 10, 1.5) << i;

    // And illuminant A as CIE 15 lists it: x = 0.44757, y = 0.40745.
    EXPECT_NEAR(x, 0.4476, 1.5e-4);
    EXPECT_NEAR(y, 0.4074, 1.5e-4);
    EXPECT_NEAR(Cct, 2856, 2);
}

// 340 nm at pixel 0, 0.14 nm per pixel, and its inverse.
constexpr double Pitch = 0.14;
constexpr double FineAxis[8] = {340, Pitch, 0, 0, -340 / Pitch, 1 / Pitch, 0, 0};

double PixelNm(std::size_t Pixel) { return FineAxis[0] + Pitch * static_cast<double>(Pixel); }

// A lamp whose lines are narrower than a nanometre: wherever they fall
// between whole nanometres, its chromaticity is that of the energy in each
// nanometre, within 1 %.
TEST_F(ColourExports, LineSourceKeepsItsColourWhereverItsLinesFall) {
    ASSERT_EQ(KVLYN_InitDevice(0), 1);
    ASSERT_EQ(KVLYN_SaveDeviceSpectrometerWavCalPara(1, 1, FineAxis), 1);
    for (int tenth = 1; tenth <= 9; ++tenth) {
        const kv::test::LineSource Lamp{.Shift = tenth / 10.0, .Scale = 1000};
        std::vector<double> Spectrum(Pixels);
        for (std::size_t p = 0; p < Spectrum.size(); ++p) Spectrum[p] = Lamp.Density(PixelNm(p));
        std::array<double, CX_SPECTRUM_SAMPLES> Bands;
        for (int k = 0; k < CX_SPECTRUM_SAMPLES; ++k) {
            const double nm = CX_SPECTRUM_FIRST_NM + k;
            Bands[k] = Lamp.Energy(nm - 0.5, nm + 0.5);
        }
        double Ex = 0, Ey = 0;
        ASSERT_EQ(CX_CIEChromaticityCoords(Bands.data(), CX_SYSTEM_CIE1931_XY, 0, &Ex, &Ey), CX_OK);

        double x = 0, y = 0;
        ASSERT_EQ(KVLYN_GetDeviceSpectrometerCIE1931Coords(1, 1, Spectrum.data(), &x, &y), 1);
        EXPECT_NEAR(x, Ex, 0.01 * Ex) << Lamp.Shift;
        EXPECT_NEAR(y, Ey, 0.01 * Ey) << Lamp.Shift;
    }
}

// A value that is not a number (or an infinity) anywhere a nanometre of
// 360..830 nm takes in gives no colour; elsewhere it changes nothing.
TEST_F(ColourExports, ValueThatIsNotANumberInRangeGivesNoColour) {
    ASSERT_EQ(KVLYN_InitDevice(0), 1);
    ASSERT_EQ(KVLYN_SaveDeviceSpectrometerWavCalPara(1, 1, FineAxis), 1);
    struct Results {
        std::int32_t Status[5] = {};
        double x = 0, y = 0, u = 0, v = 0, Cri[15] = {};
        std::int32_t Cct = 0, Packed[22] = {};
    };
    const auto Compute = [](const std::vector<double> &Spectrum) {
        Results R;
        const double *S = Spectrum.data();
        R.Status[0] = KVLYN_GetDeviceSpectrometerCIE1931Coords(1, 1, S, &R.x, &R.y);
        R.Status[1] = KVLYN_GetDeviceSpectrometerCIE1976Coords(1, 1, S, &R.u, &R.v);
        R.Status[2] = KVLYN_GetDeviceSpectrometerCCT(1, 1, S, &R.Cct);
        R.Status[3] = KVLYN_GetDeviceSpectrometerCRIs(1, 1, S, R.Cri);
        R.Status[4] = KVLYN_GetDeviceSpectrometerCIEPara(1, 1, 31, S, R.Packed);
        return R;
    };
    const std::vector<double> Flat(Pixels, 1000.0);
    const Results Reference = Compute(Flat);
    for (std::int32_t Status : Reference.Status) ASSERT_EQ(Status, 1);

    for (double Bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        for (std::size_t p = 0; p < Flat.size(); ++p) {
            std::vector<double> Spectrum = Flat;
            Spectrum[p] = Bad;
            const Results R = Compute(Spectrum);
            // The bands are 359.5..830.5 nm; a pixel next to their ends
            // reaches into them through the line to its neighbour.
            const bool InRange = PixelNm(p) > 359.5 - Pitch && PixelNm(p) < 830.5 + Pitch;
            SCOPED_TRACE(::testing::Message()
                         << Bad << " at pixel " << p << ", " << PixelNm(p) << " nm");
            for (std::int32_t Status : R.Status) ASSERT_EQ(Status, InRange ? -1 : 1);
            if (InRange) continue;
            ASSERT_EQ(R.x, Reference.x);
            ASSERT_EQ(R.v, Reference.v);
            ASSERT_EQ(R.Cct, Reference.Cct);
            ASSERT_EQ(R.Cri[9], Reference.Cri[9]);
            ASSERT_TRUE(
                std::equal(std::begin(R.Packed), std::end(R.Packed), std::begin(Reference.Packed)));
        }
    }
}

} // namespace
