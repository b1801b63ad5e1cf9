// A spectrometer object holding a small, fully known measurement: every
// array value distinct, a valid wavelength and AIC calibration, colour
// results and two comment lines. The file-format tests and their golden
// files are made from it.
#pragma once

#include "spectrometer_fixture.h"
#include "spectrum_file.h"

#include "kv_ole_date.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace lumeris::test {

class MeasurementTest : public SpectrometerTest {
  protected:
    // The time every golden file was written at.
    static constexpr kv::CivilDateTime WrittenAt{2024, 5, 17, 13, 45, 9, 0};

    // Pixels of the measurement; the golden files have 4.
    std::unique_ptr<TSpectrometer> MakeMeasurement(int Pixels = 4) {
        Quellan.Property.PixelCount = Pixels;
        auto s = Make();
        Fill(*s);
        return s;
    }

    static void Fill(TSpectrometer &S) {
        S.MinExposureTime = 10;
        S.WorkMode = 0;
        S.Exposure = 1500;
        S.WavCalPara = {1, {350.5, 0.25, -1.5e-5, 2.25e-9}, {-1402.0, 4.0, 1e-4, -3e-8}};
        S.AICCalPara.Valid = true;
        S.AICCalPara.UnitIndex = 1;
        S.AverageCount = 3;
        S.AutoDark = true;
        S.ETCStatus = false;
        // Column c (1..21 after the pixel number), pixel i: distinct values
        // of several magnitudes and signs.
        const auto arrays = SpectrumFileArrays(S);
        for (std::size_t c = 0; c < arrays.size(); ++c) {
            auto &a = const_cast<kv::T1DRealArray &>(*arrays[c]);
            for (std::size_t i = 0; i < a.size(); ++i) {
                const double sign = (c + i) % 3 == 2 ? -1.0 : 1.0;
                a[i] = sign * (static_cast<double>(c + 1) * 1000.0 + static_cast<double>(i) + 0.125) *
                       std::pow(10.0, static_cast<double>(c % 5) - 2.0);
            }
        }
        // Absorbance of a zero transmittance and of an empty reference.
        if (S.PixelCount >= 4) {
            S.Series[0].Absorb[2] = std::numeric_limits<double>::infinity();
            S.Series[0].Absorb[3] = std::numeric_limits<double>::quiet_NaN();
        }
        S.CIEFlag = true;
        S.StandardObserver = 0;
        S.TvRLightSource = 1;
        S.TvRRangeStart = 380;
        S.TvRRangeEnd = 780;
        S.AbsRangeStart = 360;
        S.AbsRangeEnd = 830;
        S.QuasiRangeStart = 400.5;
        S.QuasiRangeEnd = 700.25;
        S.DarkSubX = 0.3127;
        S.DarkSubY = 0.329;
        S.DarkSubU = 0.1978;
        S.DarkSubV = 0.4683;
        S.TvRX = 0.31;
        S.TvRY = 0.33;
        S.TvRU = 0.19;
        S.TvRV = 0.47;
        S.TvRL = 95.25;
        S.TvRA = -1.5;
        S.TvRB = 2.125;
        S.SourceX = 0.4476;
        S.SourceY = 0.4074;
        S.AbsIrradX = 0.4;
        S.AbsIrradY = 0.41;
        S.AbsIrradU = 0.23;
        S.AbsIrradV = 0.52;
        S.CCT = 3456.4;
        S.Ra = 82.5;
        for (std::size_t n = 0; n < S.Ri.size(); ++n) S.Ri[n] = 70.0 + static_cast<double>(n) * 1.5;
        S.DominantWavelength = 580.25;
        S.Purity = 0.25;
        S.Irradiance = 0.0123;
        S.Illuminance = 250;
        S.PeakWavelength = 590;
        S.FWHM = 12.5;
        S.CenterWavelength = 589.75;
        S.CentroidWavelength = 588.125;
    }

    std::optional<std::vector<std::string>> TwoComments{{{"Lamp A, warm-up 10 min"}, {"second line"}}};
};

} // namespace lumeris::test
