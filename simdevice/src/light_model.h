// The light model of one simulated camera: renders the pixel and optical-black
// values of a frame from the scene, the wavelength axis and the sensor.
//
// The expensive part (the scene at every pixel, the mean and spread of every
// pixel at an exposure) is computed when something changes, not per frame; a
// frame costs one table look-up of noise per value.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "kvsim.h"

#include "sim_frames.h"
#include "sim_light.h"

namespace kvsim::sim {

class LightModel {
 public:
  explicit LightModel(int cameraType);

  // Each setter checks its argument and changes nothing when it throws
  // std::invalid_argument.
  // The scene for every frame rendered from now on, whenever it was exposed.
  void setScene(Scene scene);
  // The scene from bus time `at` on: a frame exposed before keeps the scene
  // it saw, and one exposed across `at` sees each scene for its share of the
  // exposure. A time before the last change counts as that change's time.
  void changeScene(Scene scene, Clock::time_point at);
  // Scenes that ended by `t` are no longer needed: no frame still to be
  // rendered was exposed before it.
  void forgetScenesBefore(Clock::time_point t);
  void setAxis(const WavelengthAxis& axis);
  void setSensor(const SensorModel& sensor);
  void setNoiseSeed(std::uint64_t seed);
  void setNoise(bool on);
  // The GPIO line (1..4, 0: none) that drives a shutter in the light path.
  void setShutterLine(int line);
  // The GPIO directions and outputs in force from bus time `at` on: the
  // shutter closes while its line is an output driven high (the sensor then
  // sees the dark scene) and opens otherwise, on the scene set meanwhile.
  void followGpio(std::uint8_t config, std::uint8_t output, Clock::time_point at);
  bool shutterClosed() const { return shutterClosed_; }

  const WavelengthAxis& axis() const { return axis_; }
  const SensorModel& sensor() const { return sensor_; }
  int pixels() const { return pixels_; }

  // The pixel and optical-black values of one frame exposed for exposureUs
  // from bus time `start` on, in the format of `shape` (its sizes, and only
  // the bits that travel).
  void render(Clock::time_point start, double exposureUs, const FrameShape& shape, FrameContent& frame);

 private:
  // The scene's rate (counts per ms) at every pixel.
  std::vector<double> sceneRates(const Scene& scene, const WavelengthAxis& axis) const;
  // The per-pixel tables of the current scene at an exposure, kept until
  // something changes.
  void prepare(double exposureUs);
  void prepareFrom(const std::vector<double>& rates, double exposureUs);
  // The rates that a frame exposed over [start, end) collected, when it saw
  // an earlier scene; nothing when it saw only the current one.
  std::optional<std::vector<double>> earlierRates(Clock::time_point start, Clock::time_point end) const;
  class Noise;

  // The scene that reaches the sensor from `at` on.
  void show(Scene scene, Clock::time_point at);

  int pixels_;
  int largestValue_;
  Scene lamp_;   // in front of the shutter
  Scene scene_;  // on the sensor: lamp_, or dark behind the closed shutter
  int shutterLine_ = 0;
  bool shutterClosed_ = false;
  WavelengthAxis axis_;
  SensorModel sensor_;
  std::vector<double> rates_;
  // Scenes replaced by changeScene, oldest first; each lasted until `until`.
  struct EarlierScene {
    Clock::time_point until;
    Scene scene;
    std::vector<double> rates;
  };
  std::vector<EarlierScene> earlier_;

  // Per pixel at the prepared exposure; stale when prepared_ is false.
  bool prepared_ = false;
  double preparedExposureUs_ = 0;
  std::vector<float> mean_;
  std::vector<float> sigma_;
  std::vector<std::uint16_t> exact_;  // the noise-free values

  bool noise_ = true;
  std::mt19937_64 random_;
  std::uint64_t randomBits_ = 0;
  int randomBitsLeft_ = 0;
};

}  // namespace kvsim::sim
