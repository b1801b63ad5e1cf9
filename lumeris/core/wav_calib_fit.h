// The wavelength calibration from measured lines: the two polynomials
// wavelength of pixel (A) and pixel of wavelength (B) fitted by least squares,
// their quality, the report the user reads, the curve the bottom chart draws,
// and the pixel a click on the spectrum picks.
#pragma once

#include "kv_records.h"
#include "wav_calib_table.h"

#include <QString>

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace lumeris {

// The fit is cubic: the degree box stays at its largest value.
inline constexpr int WavCalibDegree = 3;

struct TWavCalibFit {
    TWavCalibPara Para{};
    // Mean absolute residual and r^2 of A (in nm) and of B (in pixels);
    // r^2 is -1 when the measured values do not vary.
    double DeltaA = 0;
    double RSquaredA = 0;
    double DeltaB = 0;
    double RSquaredB = 0;
};

// Fits both polynomials with Terms (1..4) coefficients: B through the points
// in table order (pixel of wavelength), A through them in reverse order
// (wavelength of pixel). Valid unless A comes out all zero.
// Fewer points than terms, or fewer different wavelengths than terms, are
// refused before fitting (std::runtime_error, beginning "Can Not Process
// Fitting" and saying what is missing); kv::FitError when the equations
// cannot be solved. Pixels are expected to differ (FitPoints sees to it).
TWavCalibFit FitWavelengthCalibration(std::span<const TCalibPoint> Points, int Terms);

// The report's ten lines: "A0: ".."A3: " (six significant digits, at least
// three exponent digits), "deltaA: <deltaA>;    r^2:<r^2>" (nine decimals of
// ten significant digits), then the same for B; the user's decimal separator.
std::array<QString, 10> FitReportLines(const TWavCalibFit &Fit);

// A's curve over the sensor: (i, A0 + A1 i + A2 i^2 + A3 i^3), i = 0..PixelCount-1.
void FitCurve(const TWavCalibPara &Para, int PixelCount, std::vector<double> &X, std::vector<double> &Y);

// The pixel that a click at x = ChartX (in pixels) over the spectrum picks:
// x rounded, or with PeakFinder the centre of the peak there (the peak's
// highest point when the centre found lies more than a pixel from it);
// nothing when x lies outside the spectrum.
std::optional<int> PickCalibrationPixel(double ChartX, std::span<const double> Spectrum, bool PeakFinder);

// The record with each coefficient as the library keeps it, in its file and
// in the device (15 significant digits), so that what the application uses
// after saving is what it reads back after a restart.
TWavCalibPara StoredWavCalibPara(const TWavCalibPara &Para);

} // namespace lumeris
