// The demonstration scenario as a new user meets it: the "hg-ar-lamp"
// spectrometer through the library, its lamp's lines at an absolute
// irradiance and illuminance of the order a real lamp gives there, and the
// brightest isolated line about as narrow as the simulated lines are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "cx_colorimetry.h"
#include "kv_dataops.h"
#include "kv_lparray.h"
#include "kv_wavcal.h"
#include "library_fixture.h"
#include "recording_camera.h"

namespace {

using namespace quellan::test;

class DemoLamp : public LibraryTest {
  protected:
    void SetUp() override {
        LibraryTest::SetUp();
        ExposeOnRealTime();
        Load("hg-ar-lamp");
        ASSERT_EQ(KVLYN_InitDevice(0), 1);
        double *Coefs = nullptr;
        ASSERT_EQ(KVLYN_GetDeviceSpectrometerWavCalPara(1, 1, &Coefs), 1);
        Wav.Valid = 1;
        std::copy_n(Coefs, 4, Wav.A);
        std::copy_n(Coefs + 4, 4, Wav.B);
        for (std::int32_t i = 0; i < Pixels; ++i)
            Wavelengths.push_back(kv::WavPolynomial(Wav.A, i));
    }

    // The highest value within 1 nm of a line.
    double AtLine(const std::vector<double> &Values, double Nm) const {
        double top = 0;
        for (std::size_t i = 0; i < Values.size(); ++i)
            if (std::abs(Wavelengths[i] - Nm) <= 1) top = std::max(top, Values[i]);
        return top;
    }

    TWavCalibPara Wav{};
    std::vector<double> Wavelengths;
};

TEST_F(DemoLamp, ShowsTheIrradianceAndIlluminanceOfARealLampAndNarrowLines) {
    kv::LpArray<double> AicCoefs(Pixels);
    TAICCalibPara Aic{0, 0, AicCoefs.data()};
    ASSERT_EQ(KVLYN_GetDeviceSpectrometerAICCalPara(1, 1, &Aic), 1);
    ASSERT_EQ(Aic.Valid, 1);
    EXPECT_EQ(Aic.UnitIndex, 0) << "uW/(cm^2*nm)";

    // The optical-black level taken off, as the dark would be.
    ASSERT_EQ(KVLYN_SetDeviceSpectrometerAutoDarkStatus(1, 1, 1), 1);
    ASSERT_EQ(KVLYN_StartFrameGrab(KVLYN_SINGLE_GRAB), 1);
    TFrameArrayRecord *Frame = nullptr;
    ASSERT_EQ(KVLYN_GetDeviceSpectrometerFrameData(1, 1, 1, &Frame), 1);
    const std::vector<double> Irradiance(Frame->AbsIrrad, Frame->AbsIrrad + Pixels);

    // Lines of a few uW/(cm^2*nm).
    for (double Nm : {435.83, 546.07}) {
        const double Line = AtLine(Irradiance, Nm);
        EXPECT_GT(Line, 0.5) << Nm << " nm";
        EXPECT_LT(Line, 50) << Nm << " nm";
    }

    // Illuminance as the application computes it: the spectrum on the colour
    // grid, weighted with V(lambda), times Km and the unit's factor to W/m^2.
    kv::TColorGrid Grid{};
    kv::ResampleSpectrum(Irradiance, Pixels, Wav, Grid);
    double Weighted = 0;
    for (int Nm = 360; Nm <= 830; ++Nm)
        Weighted += CX_VLambda(Nm) * Grid[static_cast<std::size_t>(Nm - 360)];
    const double Lux = Weighted * CX_KmaxLuminousEfficacy() * 0.01;
    EXPECT_GT(Lux, 1);
    EXPECT_LT(Lux, 1000);

    // Over the whole sensor, as the mono-spectral quantities are taken: the
    // brightest line is 435.83 nm or 546.07 nm (the two are about as bright,
    // so noise decides), both isolated, and the width at half height is that
    // line's own, a simulated line's (3 pixels) within twice that, not the
    // span from one line to the other.
    double Peak = 0, Fwhm = 0, Centre = 0, Centroid = 0;
    ASSERT_EQ(kv::CalcPeakParameters(Irradiance, Wavelengths, 0, Pixels - 1, Peak, Fwhm, Centre,
                                     Centroid, -3),
              1);
    EXPECT_TRUE(std::abs(Peak - 435.83) < 0.3 || std::abs(Peak - 546.07) < 0.3) << Peak;
    const auto Pixel = static_cast<std::size_t>(
        std::lower_bound(Wavelengths.begin(), Wavelengths.end(), Peak) - Wavelengths.begin());
    const double LineWidth = 3 * (Wavelengths[Pixel + 1] - Wavelengths[Pixel]);
    EXPECT_GT(Fwhm, 0);
    EXPECT_LE(Fwhm, 2 * LineWidth);
}

} // namespace
