// The light model of the simulated cameras: what falls on the sensor (a scene),
// where each pixel looks (a wavelength axis) and how the sensor turns light
// into counts (dark level, noise, non-linearity, saturation).
//
// A pixel's value is dark level + signal, where the signal is the scene's rate
// at the pixel's wavelength times the exposure, bent by the non-linearity; shot
// noise (variance signal / electronsPerCount) and read noise are added, and the
// result is clamped to 0 .. the camera's largest value. Optical-black pixels see
// the dark level and read noise only.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <vector>

#include "kvsim.h"

namespace kvsim {

// Pixel -> wavelength (nm): a0 + a1·p + a2·p² + a3·p³, p counted from 0.
struct WavelengthAxis {
  std::array<double, 4> coefficients{};

  double wavelength(double pixel) const {
    const auto& a = coefficients;
    return a[0] + pixel * (a[1] + pixel * (a[2] + pixel * a[3]));
  }
};

// A plausible spectrometer axis over `pixels` pixels: 340 nm at the first
// pixel to 1030 nm at the last, slightly curved.
KVSIM_API WavelengthAxis defaultWavelengthAxis(int pixels);

struct EmissionLine {
  double nm;
  double relativeIntensity;  // strongest line 1
};

// The lines of a mercury-argon calibration lamp at their published wavelengths
// (air, nm), with plausible relative intensities.
KVSIM_API std::span<const EmissionLine> mercuryArgonLines();

// Relative response of the sensor and grating (1 at its peak, near 600 nm);
// lamps and lines are seen through it.
KVSIM_API double sensorResponse(double nm);

struct SpectrumPoint {
  double nm;
  double countsPerMs;
};

// What the camera looks at.
struct Scene {
  enum class Source {
    Dark,          // nothing: every pixel sees the dark level
    MercuryArgon,  // mercuryArgonLines() through sensorResponse()
    WarmLamp,      // a Planckian radiator at `kelvin` through sensorResponse()
    Spectrum,      // `spectrum` as given, no sensor response
  };
  Source source = Source::Dark;
  // Lines and lamp: counts per millisecond of exposure at the brightest pixel.
  double peakCountsPerMs = 0;
  double kelvin = 2856;
  double lineWidthPixels = 3;  // full width at half maximum
  // Spectrum: counts per millisecond of exposure at a pixel centred on nm.
  std::function<double(double nm)> spectrum;
};

KVSIM_API Scene darkScene();
KVSIM_API Scene mercuryArgonLamp(double peakCountsPerMs, double lineWidthPixels = 3);
KVSIM_API Scene warmLamp(double kelvin, double peakCountsPerMs);
KVSIM_API Scene spectrumScene(std::function<double(double nm)> countsPerMs);
// A table, interpolated linearly and 0 outside its range; std::invalid_argument
// unless its wavelengths strictly increase and every value is finite and >= 0.
KVSIM_API Scene tableScene(std::vector<SpectrumPoint> points);

// Spectral irradiance of a standard lamp: a Planckian radiator at `kelvin`
// (Planck's law with c2 = 1.438776877e-2 m·K), scaled to `at560nm` at 560 nm,
// in the unit of the lamp's certificate.
KVSIM_API double standardLampIrradiance(double nm, double kelvin, double at560nm);
// A standard lamp in front of the entrance: each pixel sees the lamp's
// irradiance at its wavelength times a response of
// countsPerMsPerUnit · sensorResponse(nm), in counts per millisecond of
// exposure. std::invalid_argument for a temperature not above 0 or a scale
// or response that is not finite and >= 0.
KVSIM_API Scene standardLamp(double kelvin, double at560nm, double countsPerMsPerUnit);

// The lamp and response of the "standard-lamp" scenario.
inline constexpr double kStandardLampKelvin = 2856;
inline constexpr double kStandardLampAt560nm = 5;     // µW/(cm²·nm)
inline constexpr double kStandardLampResponse = 150;  // counts per ms per µW/(cm²·nm) at the response's peak
// The GPIO line that closes the shutter in front of the lamp scenarios' lamps.
inline constexpr int kLampShutterLine = 1;

// The response of the "hg-ar-lamp" spectrometer, which its absolute
// irradiance calibration holds: counts per ms per µW/(cm²·nm) at the
// response's peak, times sensorResponse(nm) elsewhere. In front of its lamp
// (20000 counts per ms at the brightest pixel) the lines then show a few
// µW/(cm²·nm) and the lamp some tens of lux.
inline constexpr double kHgArLampResponse = 4000;

// The sensor behind the light, in the camera's own counts (0..4095 for 12-bit
// cameras, 0..65535 for 16-bit ones).
struct SensorModel {
  double darkLevel = 0;
  double readNoise = 0;          // counts rms
  double electronsPerCount = 1;  // shot noise: variance = signal / electronsPerCount
  // How far a full-scale signal s falls short: s·(1 − nonLinearity·s / largest value).
  double nonLinearity = 0;
};

}  // namespace kvsim
