/*
 * Turns a description of light into the counts a sensor would report. sceneRates evaluates a scene
 * at the wavelength of each pixel, prepareFrom combines those rates with an exposure and the
 * sensor model into a mean, a spread and a noise-free value, and render draws the frame from these
 * tables. The tables are reused until a change clears prepared_. Scenes replaced at a bus time go
 * through show into earlier_, so that a frame rendered later can still be lit by what was there
 * during its exposure.
 */
#include "light_model.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

namespace kvsim {
namespace {

// Hg and Ar lines (air wavelengths, nm; NIST Atomic Spectra Database) with
// relative intensities as a low-pressure calibration lamp shows them.
constexpr EmissionLine kMercuryArgon[] = {
    {253.65, 0.60}, {296.73, 0.08}, {302.15, 0.05}, {313.16, 0.15}, {334.15, 0.03}, {365.02, 0.35}, {404.66, 0.45},
    {407.78, 0.05}, {435.83, 1.00}, {546.07, 0.95}, {576.96, 0.25}, {579.07, 0.28}, {696.54, 0.20}, {706.72, 0.15},
    {714.70, 0.04}, {727.29, 0.10}, {738.40, 0.15}, {750.39, 0.40}, {763.51, 0.70}, {772.38, 0.25}, {794.82, 0.25},
    {800.62, 0.20}, {801.48, 0.15}, {810.37, 0.40}, {811.53, 0.65}, {826.45, 0.30}, {840.82, 0.25}, {842.46, 0.45},
    {852.14, 0.20}, {866.79, 0.05}, {912.30, 0.45}, {922.45, 0.20},
};

// Second radiation constant hc/k in nm·K.
constexpr double kPlanckC2 = 1.438776877e7;

bool finite(double value) { return std::isfinite(value); }

void require(bool condition, const std::string& what) {
  if (!condition) throw std::invalid_argument(what);
}

}  // namespace

WavelengthAxis defaultWavelengthAxis(int pixels) {
  // 340 + 720x - 40x² + 10x³ nm with x = p / (pixels - 1): rising everywhere.
  const double last = std::max(pixels - 1, 1);
  // The coefficients apply to the pixel number, hence the division by powers of the last pixel.
  // The first pixel lies at 340 nm and the last at 340 + 720 - 40 + 10 = 1030 nm. The max above
  // avoids dividing by zero for a single pixel.
  return {{340.0, 720.0 / last, -40.0 / (last * last), 10.0 / (last * last * last)}};
}

std::span<const EmissionLine> mercuryArgonLines() { return kMercuryArgon; }

// A bell curve that is 1 at 600 nm and falls to about 0.37 at 350 and 850 nm.
double sensorResponse(double nm) {
  const double x = (nm - 600.0) / 250.0;
  return std::exp(-x * x);
}

Scene darkScene() { return {}; }

Scene mercuryArgonLamp(double peakCountsPerMs, double lineWidthPixels) {
  Scene scene;
  scene.source = Scene::Source::MercuryArgon;
  scene.peakCountsPerMs = peakCountsPerMs;
  scene.lineWidthPixels = lineWidthPixels;
  return scene;
}

Scene warmLamp(double kelvin, double peakCountsPerMs) {
  Scene scene;
  scene.source = Scene::Source::WarmLamp;
  scene.kelvin = kelvin;
  scene.peakCountsPerMs = peakCountsPerMs;
  return scene;
}

Scene spectrumScene(std::function<double(double nm)> countsPerMs) {
  Scene scene;
  scene.source = Scene::Source::Spectrum;
  scene.spectrum = std::move(countsPerMs);
  return scene;
}

// Interpolates linearly between neighbouring points: with 10 at 400 nm and 20 at 500 nm, 425 nm
// gives 12.5 and 390 nm gives 0. An empty table is accepted and gives 0 everywhere.
Scene tableScene(std::vector<SpectrumPoint> points) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    require(finite(points[i].nm) && finite(points[i].countsPerMs) && points[i].countsPerMs >= 0,
            "spectrum table: point " + std::to_string(i) + " is not a finite rate >= 0");
    // Strictly rising wavelengths keep the search valid and the divisor b.nm - a.nm above zero.
    require(i == 0 || points[i].nm > points[i - 1].nm,
            "spectrum table: wavelengths must strictly increase (point " + std::to_string(i) + ")");
  }
  return spectrumScene([points = std::move(points)](double nm) {
    auto above =
        std::upper_bound(points.begin(), points.end(), nm, [](double x, const SpectrumPoint& p) { return x < p.nm; });
    if (above == points.begin() || above == points.end()) {
      // Outside the table, except exactly at its last point.
      return !points.empty() && nm == points.back().nm ? points.back().countsPerMs : 0.0;
    }
    const SpectrumPoint& a = *(above - 1);
    const SpectrumPoint& b = *above;
    return a.countsPerMs + (b.countsPerMs - a.countsPerMs) * (nm - a.nm) / (b.nm - a.nm);
  });
}

// Uses only the shape of Planck's law: dividing by its value at 560 nm cancels the constant
// factors, so the result at 560 nm is exactly at560nm. expm1 stays accurate where the exponent is
// small.
double standardLampIrradiance(double nm, double kelvin, double at560nm) {
  const auto planck = [kelvin](double x) {
    return 1.0 / (std::pow(x / 1000, 5) * std::expm1(kPlanckC2 / (x * kelvin)));
  };
  return at560nm * planck(nm) / planck(560);
}

Scene standardLamp(double kelvin, double at560nm, double countsPerMsPerUnit) {
  require(finite(kelvin) && kelvin > 0, "standard lamp: the temperature must be above 0 K");
  require(finite(at560nm) && at560nm >= 0, "standard lamp: the irradiance at 560 nm must be finite and >= 0");
  require(finite(countsPerMsPerUnit) && countsPerMsPerUnit >= 0, "standard lamp: the response must be finite and >= 0");
  // The parameters are captured by value, because the scene outlives this call. These rates are
  // absolute: unlike the warm lamp's, they are not scaled to a peak afterwards. Wavelengths at or
  // below 0 give 0, which keeps them out of the division in the Planck formula.
  return spectrumScene([=](double nm) {
    return nm > 0 ? countsPerMsPerUnit * sensorResponse(nm) * standardLampIrradiance(nm, kelvin, at560nm) : 0.0;
  });
}

namespace sim {
namespace {

// Pixels of the sensor behind each camera type; type 0 sends type-4 frames.
constexpr int kPixels[] = {1024, 3648, 2048, 8100, 1024, 1024, 1024};

// Standard normal quantiles at the centres of 4096 equal-probability bins,
// scaled to unit variance: noise drawn from it is Gaussian to ±3.5σ.
constexpr int kNoiseBits = 12;
using NoiseTable = std::array<float, 1u << kNoiseBits>;

// Inverts the normal distribution by bisection, once, on first use. Sixty halvings of the range -8
// to 8 leave less than a double can resolve near the results that matter.
const NoiseTable& noiseTable() {
  static const NoiseTable table = [] {
    NoiseTable t{};
    const auto cdf = [](double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); };
    double sumSquares = 0;
    for (std::size_t k = 0; k < t.size(); ++k) {
      const double p = (static_cast<double>(k) + 0.5) / static_cast<double>(t.size());
      double low = -8, high = 8;
      for (int step = 0; step < 60; ++step) {
        const double mid = 0.5 * (low + high);
        (cdf(mid) < p ? low : high) = mid;
      }
      t[k] = static_cast<float>(0.5 * (low + high));
      sumSquares += double{t[k]} * t[k];
    }
    // One value per bin leaves out the spread within the bins, chiefly in the tails, so the raw
    // variance falls a little short of 1 and is scaled back up.
    const double scale = std::sqrt(static_cast<double>(t.size()) / sumSquares);
    for (float& z : t) z = static_cast<float>(z * scale);
    return t;
  }();
  return table;
}

// The full well follows from electrons per count: 1.5 x 65535 is about 98000 and 25 x 4095 about
// 102000.
SensorModel defaultSensor(int largestValue) {
  // 16-bit cameras: a 100 ke- well over 65535 counts; 12-bit ones: the same well over 4095.
  if (largestValue > 4095) return {1500, 12, 1.5, 0};
  return {120, 1.2, 25, 0};
}

// The pixel where the axis reaches nm, or a negative value outside the sensor.
double pixelOf(const WavelengthAxis& axis, int pixels, double nm) {
  // Bisection needs an axis that rises along the sensor, which setAxis checks. The result is
  // fractional, so a line can be centred between two pixels.
  double low = 0, high = pixels - 1;
  if (nm < axis.wavelength(low) || nm > axis.wavelength(high)) return -1;
  for (int step = 0; step < 60; ++step) {
    const double mid = 0.5 * (low + high);
    (axis.wavelength(mid) < nm ? low : high) = mid;
  }
  return 0.5 * (low + high);
}

void scaleToPeak(std::vector<double>& rates, double peak) {
  const double top = *std::max_element(rates.begin(), rates.end());
  // With no light at all, such as when no line falls on the sensor, the rates stay zero instead of
  // being divided by zero.
  if (top <= 0) return;
  for (double& rate : rates) rate *= peak / top;
}

}  // namespace

// The initialisers depend on one another in the order the members are declared: the lamp needs
// largestValue_, the axis needs pixels_, and sceneRates needs pixels_, scene_ and axis_.
// Reordering the members in the class would read values not yet set. For 16-bit values the default
// lamp peaks at 0.45 x 65535, about 29491 counts per ms.
LightModel::LightModel(int cameraType)
    : pixels_(kPixels[static_cast<std::size_t>(std::clamp(cameraType, 0, 6))]),
      largestValue_((1 << frameShape(cameraType, 16).valueBits) - 1),
      lamp_(warmLamp(2856, 0.45 * largestValue_)),
      scene_(lamp_),
      axis_(defaultWavelengthAxis(pixels_)),
      sensor_(defaultSensor(largestValue_)),
      rates_(sceneRates(scene_, axis_)) {}

// Changes no member and throws on a bad scene, so callers run it before they assign anything. That
// is how the setters leave the model as it was after an error.
std::vector<double> LightModel::sceneRates(const Scene& scene, const WavelengthAxis& axis) const {
  require(finite(scene.peakCountsPerMs) && scene.peakCountsPerMs >= 0, "scene: the peak rate must be finite and >= 0");
  std::vector<double> rates(static_cast<std::size_t>(pixels_), 0.0);
  switch (scene.source) {
    case Scene::Source::Dark: break;
    case Scene::Source::MercuryArgon: {
      require(finite(scene.lineWidthPixels) && scene.lineWidthPixels > 0,
              "scene: the line width must be above 0 pixels");
      // The line width is the full width at half maximum, 2.355 sigma. A width of 3 pixels gives a
      // sigma of 1.27 and a reach of 8 pixels; beyond 6 sigma a line is below 2e-8 of its height.
      const double sigma = scene.lineWidthPixels / (2 * std::sqrt(2 * std::log(2.0)));
      const int reach = static_cast<int>(std::ceil(6 * sigma));
      for (const EmissionLine& line : mercuryArgonLines()) {
        const double centre = pixelOf(axis, pixels_, line.nm);
        if (centre < 0) continue;
        const double height = line.relativeIntensity * sensorResponse(line.nm);
        const int first = std::max(0, static_cast<int>(centre) - reach);
        const int last = std::min(pixels_ - 1, static_cast<int>(centre) + reach);
        for (int p = first; p <= last; ++p) {
          const double d = (p - centre) / sigma;
          // Adds rather than assigns, since close lines such as 576.96 and 579.07 nm can overlap.
          rates[static_cast<std::size_t>(p)] += height * std::exp(-0.5 * d * d);
        }
      }
      // Scaled after all lines are summed, so the brightest pixel gets the peak rate even where
      // lines overlap.
      scaleToPeak(rates, scene.peakCountsPerMs);
      break;
    }
    case Scene::Source::WarmLamp:
      require(finite(scene.kelvin) && scene.kelvin > 0, "scene: the lamp temperature must be above 0 K");
      for (int p = 0; p < pixels_; ++p) {
        const double nm = axis.wavelength(p);
        const double planck = 1.0 / (std::pow(nm / 1000, 5) * std::expm1(kPlanckC2 / (nm * scene.kelvin)));
        rates[static_cast<std::size_t>(p)] = planck * sensorResponse(nm);
      }
      scaleToPeak(rates, scene.peakCountsPerMs);
      break;
    case Scene::Source::Spectrum:
      require(static_cast<bool>(scene.spectrum), "scene: no spectrum given");
      for (int p = 0; p < pixels_; ++p) {
        const double nm = axis.wavelength(p);
        const double rate = scene.spectrum(nm);
        // Checked at the wavelength of each pixel, as a caller's function can't be checked
        // beforehand.
        require(finite(rate) && rate >= 0,
                "scene: the spectrum at " + std::to_string(nm) + " nm is not a finite rate >= 0");
        rates[static_cast<std::size_t>(p)] = rate;
      }
      break;
  }
  return rates;
}

void LightModel::setScene(Scene scene) {
  // Evaluated even behind a closed shutter, so that a bad scene is refused now and not when the
  // shutter opens.
  std::vector<double> rates = sceneRates(scene, axis_);
  lamp_ = std::move(scene);
  // Without the earlier scenes, frames already exposed but not yet rendered use the new scene too.
  earlier_.clear();
  prepared_ = false;
  // The sensor stays on the dark scene; lamp_ holds the new one until followGpio opens the
  // shutter.
  if (shutterClosed_) return;
  rates_ = std::move(rates);
  scene_ = lamp_;
}

void LightModel::changeScene(Scene scene, Clock::time_point at) {
  if (shutterClosed_)
    sceneRates(scene, axis_);  // refused as it would be in view
  else
    show(scene, at);
  lamp_ = std::move(scene);
}

void LightModel::setShutterLine(int line) {
  require(line >= 0 && line <= 4, "shutter: the GPIO line must be 1..4, or 0 for none");
  shutterLine_ = line;
}

void LightModel::followGpio(std::uint8_t config, std::uint8_t output, Clock::time_point at) {
  if (shutterLine_ == 0) return;
  // A cleared direction bit makes the line an output.
  const unsigned bit = 1u << (shutterLine_ - 1);
  const bool closed = !(config & bit) && (output & bit);
  // GPIO writes that don't move the shutter stop here; otherwise each would add an entry to
  // earlier_.
  if (closed == shutterClosed_) return;
  shutterClosed_ = closed;
  show(closed ? darkScene() : lamp_, at);
}

void LightModel::show(Scene scene, Clock::time_point at) {
  // May throw, so it comes before the old scene is moved away.
  std::vector<double> rates = sceneRates(scene, axis_);
  // Keeps the end times in ascending order, which the search in forgetScenesBefore and the walk in
  // earlierRates rely on. Two changes at the same time leave a scene of zero length, which adds
  // nothing to a mix.
  if (!earlier_.empty()) at = std::max(at, earlier_.back().until);
  earlier_.push_back({at, std::move(scene_), std::move(rates_)});
  rates_ = std::move(rates);
  scene_ = std::move(scene);
  prepared_ = false;
}

void LightModel::forgetScenesBefore(Clock::time_point t) {
  // A scene that ended exactly at t goes as well: scenes last up to but not including their end,
  // so a frame starting at t can't see it.
  const auto ended = std::find_if(earlier_.begin(), earlier_.end(), [&](const EarlierScene& e) { return e.until > t; });
  earlier_.erase(earlier_.begin(), ended);
}

// Weights each scene by its share of the exposure. If the scene changed at 10 ms, a frame exposed
// from 8 to 13 ms gets 0.4 of the old rates and 0.6 of the new.
std::optional<std::vector<double>> LightModel::earlierRates(Clock::time_point start, Clock::time_point end) const {
  if (earlier_.empty() || start >= earlier_.back().until) return std::nullopt;
  std::vector<double> mixed(rates_.size(), 0.0);
  const auto add = [&](const std::vector<double>& rates, double share) {
    for (std::size_t p = 0; p < mixed.size(); ++p) mixed[p] += share * rates[p];
  };
  // An exposure of no length sees the scene of its moment.
  const double length = std::chrono::duration<double>(end - start).count();
  Clock::time_point from = Clock::time_point::min();
  // The extra step past the last entry stands for the current scene, which has no end yet; the
  // first scene likewise reaches back without limit.
  for (std::size_t k = 0; k <= earlier_.size(); ++k) {
    const Clock::time_point until = k < earlier_.size() ? earlier_[k].until : Clock::time_point::max();
    const std::vector<double>& rates = k < earlier_.size() ? earlier_[k].rates : rates_;
    if (length <= 0) {
      if (start >= from && start < until) return rates;
    } else {
      const Clock::time_point a = std::max(start, from);
      const Clock::time_point b = std::min(end, until);
      if (b > a) add(rates, std::chrono::duration<double>(b - a).count() / length);
    }
    from = until;
  }
  return mixed;
}

void LightModel::setAxis(const WavelengthAxis& axis) {
  for (double a : axis.coefficients) require(finite(a), "wavelength axis: coefficients must be finite");
  require(axis.wavelength(0) > 0, "wavelength axis: the first pixel must lie above 0 nm");
  for (int p = 1; p < pixels_; ++p)
    require(axis.wavelength(p) > axis.wavelength(p - 1),
            "wavelength axis: must rise from pixel to pixel (not at pixel " + std::to_string(p) + ")");
  // The lamp may be hidden behind the closed shutter, so its rates are computed only to have an
  // unsuitable scene refused before anything changes.
  sceneRates(lamp_, axis);
  std::vector<std::vector<double>> earlierRates;
  for (const EarlierScene& e : earlier_) earlierRates.push_back(sceneRates(e.scene, axis));
  // The last step that can throw a scene error; the stored rates and the axis are replaced only
  // once every scene has passed on the new axis.
  rates_ = sceneRates(scene_, axis);
  for (std::size_t k = 0; k < earlier_.size(); ++k) earlier_[k].rates = std::move(earlierRates[k]);
  axis_ = axis;
  prepared_ = false;
}

void LightModel::setSensor(const SensorModel& sensor) {
  require(finite(sensor.darkLevel) && sensor.darkLevel >= 0 && sensor.darkLevel <= largestValue_,
          "sensor: the dark level must lie within the camera's range");
  require(finite(sensor.readNoise) && sensor.readNoise >= 0, "sensor: the read noise must be >= 0");
  require(finite(sensor.electronsPerCount) && sensor.electronsPerCount > 0,
          "sensor: electrons per count must be above 0");
  // Up to 0.5 the curve in prepareFrom does not turn downwards before the signal reaches the
  // largest value.
  require(finite(sensor.nonLinearity) && sensor.nonLinearity >= 0 && sensor.nonLinearity <= 0.5,
          "sensor: the non-linearity must lie in 0..0.5");
  sensor_ = sensor;
  // Only the per-pixel tables depend on the sensor; the scene rates stay valid.
  prepared_ = false;
}

void LightModel::setNoiseSeed(std::uint64_t seed) {
  random_.seed(seed);
  // Drops bits left from the old sequence, so the same seed gives the same noise whatever was
  // drawn before.
  randomBitsLeft_ = 0;
}

void LightModel::setNoise(bool on) { noise_ = on; }

void LightModel::prepare(double exposureUs) {
  if (prepared_ && preparedExposureUs_ == exposureUs) return;
  prepareFrom(rates_, exposureUs);
  preparedExposureUs_ = exposureUs;
  prepared_ = true;
}

void LightModel::prepareFrom(const std::vector<double>& rates, double exposureUs) {
  const auto n = static_cast<std::size_t>(pixels_);
  mean_.resize(n);
  sigma_.resize(n);
  exact_.resize(n);
  const double largest = largestValue_;
  for (std::size_t p = 0; p < n; ++p) {
    // Rates are per millisecond and the exposure is in microseconds. With the 12-bit default
    // sensor, 1000 counts per ms over 500 us give a signal of 500, a mean of 620 and a sigma of
    // sqrt(1.44 + 500 / 25), about 4.6.
    const double signal = rates[p] * exposureUs / 1000;
    const double mean = sensor_.darkLevel + signal * (1 - sensor_.nonLinearity * signal / largest);
    mean_[p] = static_cast<float>(mean);
    // Shot noise: the variance in electrons equals their number, which in counts squared is the
    // signal divided by electrons per count. Read noise is independent, so the variances add.
    sigma_[p] =
        static_cast<float>(std::sqrt(sensor_.readNoise * sensor_.readNoise + signal / sensor_.electronsPerCount));
    // Clamped before rounding, so a saturated pixel stays at the largest value and the conversion
    // can't leave 16 bits.
    exact_[p] = static_cast<std::uint16_t>(std::clamp(mean, 0.0, largest) + 0.5);
  }
}

// Values with Gaussian noise, five noise draws from every 64 random bits. The
// generator's state stays in locals while a frame is drawn.
class LightModel::Noise {
 public:
  explicit Noise(LightModel& model)
      : model_(model),
        table_(noiseTable()),
        bits_(model.randomBits_),
        left_(model.randomBitsLeft_),
        largest_(static_cast<float>(model.largestValue_)) {}
  // Hands the unused bits back, so the next frame carries on where this one stopped. The model's
  // own bit state is out of date while this object lives.
  ~Noise() {
    model_.randomBits_ = bits_;
    model_.randomBitsLeft_ = left_;
  }
  // A copy would draw the same bits again and overwrite the model's state a second time.
  Noise(const Noise&) = delete;
  Noise& operator=(const Noise&) = delete;

  std::uint16_t operator()(float mean, float sigma) {
    // Five draws use 60 of the 64 bits; the 4 left over are too few for an index and are
    // discarded.
    if (left_ < kNoiseBits) {
      bits_ = model_.random_();
      left_ = 64;
    }
    const float z = table_[bits_ & (table_.size() - 1)];
    bits_ >>= kNoiseBits;
    left_ -= kNoiseBits;
    // Clamping first turns a draw below zero into 0 instead of an invalid unsigned conversion.
    return static_cast<std::uint16_t>(std::clamp(mean + sigma * z, 0.0f, largest_) + 0.5f);
  }

 private:
  LightModel& model_;
  const NoiseTable& table_;
  std::uint64_t bits_;
  int left_;
  float largest_;
};

void LightModel::render(Clock::time_point start, double exposureUs, const FrameShape& shape, FrameContent& frame) {
  const auto end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::micro>(exposureUs));
  if (const auto seen = earlierRates(start, end)) {
    // A frame of an earlier scene: its tables are not kept.
    prepareFrom(*seen, exposureUs);
    // The tables now hold the mixed rates; if they stayed marked as prepared, the next frame of
    // the same exposure would reuse them for the current scene.
    prepared_ = false;
  } else {
    prepare(exposureUs);
  }
  frame.pixels.resize(shape.pixelValues);
  frame.opticalBlack.resize(shape.opticalBlackValues);
  // Some formats carry several values per pixel, 4 if 4096 values come from 1024 pixels. They sit
  // side by side, share one mean and get separate noise draws.
  const std::size_t samples = shape.pixelValues / static_cast<std::size_t>(pixels_);
  const auto dark = static_cast<float>(sensor_.darkLevel);
  const auto readNoise = static_cast<float>(sensor_.readNoise);
  if (noise_) {
    Noise noisy(*this);
    std::size_t v = 0;
    for (std::size_t p = 0; p < mean_.size(); ++p)
      for (std::size_t s = 0; s < samples; ++s) frame.pixels[v++] = noisy(mean_[p], sigma_[p]);
    // Optical black sees no light, so it gets only the dark level and read noise, whatever the
    // scene or exposure.
    for (std::uint16_t& value : frame.opticalBlack) value = noisy(dark, readNoise);
  } else {
    // With noise off no random bits are used, so the noise sequence resumes unchanged when it is
    // switched on again.
    auto out = frame.pixels.begin();
    for (std::uint16_t value : exact_) out = std::fill_n(out, samples, value);
    std::fill(frame.opticalBlack.begin(), frame.opticalBlack.end(),
              static_cast<std::uint16_t>(sensor_.darkLevel + 0.5));
  }
  // Only the high bits travel in 8-bit modes: keep what the host can see.
  const int dropped = shape.valueBits - shape.transmittedBits;
  if (dropped > 0) {
    // The low bits are zeroed and not shifted out, so values keep their scale: with 16 value bits
    // and 8 transmitted the mask is 0xFF00, and 0x12AB becomes 0x1200.
    const auto mask = static_cast<std::uint16_t>(0xFFFFu << dropped);
    for (std::uint16_t& value : frame.pixels) value &= mask;
    for (std::uint16_t& value : frame.opticalBlack) value &= mask;
  }
}

}  // namespace sim
}  // namespace kvsim
