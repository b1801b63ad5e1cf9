// The light model: what the frames of a simulated camera show for a scene,
// an exposure and a sensor, with and without noise.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "sim_port.h"

namespace {

using kvsim::test::CameraRig;
using kvsim::test::milliseconds;

// One frame of `rig` exposed for its current exposure, as the camera put it in.
kvsim::FrameContent oneFrame(CameraRig& rig) {
  // The reset drops what is buffered and restarts the exposures, so the oldest frame, the one the
  // request fetches, was begun under the present scene and settings. The 50 ms wait outlasts the
  // exposures used in these tests.
  rig.send({0x50, 0x01, 0x00});  // no frame of an earlier exposure
  rig.wait(milliseconds(50));
  rig.ready();
  // Type 5 needs a two-byte count in its request; a one-byte count would be recorded as a
  // violation.
  rig.request(1, rig.camera.setup().cameraType == 5);
  return rig.camera.lastBatch().at(0);
}

// A rig without noise, looking at `scene`, exposing for `exposureSteps`.
void exact(CameraRig& rig, kvsim::Scene scene, std::uint16_t exposureSteps = 10) {
  rig.camera.setNoise(false);
  rig.camera.setScene(std::move(scene));
  // The exposure goes out high byte first: 100 steps become 0x00, 0x64. Frames already buffered
  // are not this function's concern; the reset in oneFrame removes them.
  rig.send({0x31, 0x02, std::uint8_t(exposureSteps >> 8), std::uint8_t(exposureSteps)});
}

double mean(const std::vector<std::uint16_t>& values) {
  // The initial value 0.0 makes accumulate add in double. The list must not be empty, or the
  // result is zero divided by zero.
  return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

// The sample variance: dividing by n - 1 makes up for taking the mean from the same values. It
// needs at least two of them.
double variance(const std::vector<std::uint16_t>& values) {
  const double m = mean(values);
  double sum = 0;
  for (double v : values) sum += (v - m) * (v - m);
  return sum / static_cast<double>(values.size() - 1);
}

TEST(LightModel, ADarkSceneShowsTheDarkLevelEverywhere) {
  CameraRig rig(1);
  exact(rig, kvsim::darkScene());
  const kvsim::FrameContent frame = oneFrame(rig);
  ASSERT_EQ(frame.pixels.size(), 3648u);
  ASSERT_EQ(frame.opticalBlack.size(), 13u);
  const auto dark = static_cast<std::uint16_t>(rig.camera.sensor().darkLevel);
  for (auto v : frame.pixels) ASSERT_EQ(v, dark);
  for (auto v : frame.opticalBlack) ASSERT_EQ(v, dark);
}

TEST(LightModel, AGivenSpectrumIsSeenAsGivenAndScalesWithExposure) {
  CameraRig rig(2);  // 12-bit, 1 ms at power-on
  // Counts per ms, rising with wavelength: 80 at 340 nm and 1460 at 1030 nm. A slope rather than a
  // flat light also shows pixels that are assigned the wrong wavelength.
  const auto rate = [](double nm) { return 2 * (nm - 300); };
  exact(rig, kvsim::spectrumScene(rate));
  const kvsim::WavelengthAxis axis = rig.camera.wavelengthAxis();
  const double dark = rig.camera.sensor().darkLevel;
  for (std::uint16_t steps : {10, 15}) {
    rig.send({0x31, 0x02, 0x00, std::uint8_t(steps)});
    const kvsim::FrameContent frame = oneFrame(rig);
    EXPECT_EQ(frame.trailer.exposureSteps, steps);
    // A step is 0.1 ms on this type, so 15 steps are 1.5 ms. The light scales with it while the
    // dark level is added once, unscaled.
    const double ms = steps * 100 / 1000.0;
    for (std::size_t p = 0; p < frame.pixels.size(); p += 97)
      EXPECT_EQ(frame.pixels[p], std::lround(dark + rate(axis.wavelength(double(p))) * ms)) << p;
  }
}

TEST(LightModel, ATableSpectrumIsInterpolatedAndZeroOutsideIt) {
  CameraRig rig(4);
  // The 16-bit mode sends all twelve bits of a value. In the 8-bit mode the low four would be zero
  // and the exact comparison below would fail.
  rig.send({0x38, 0x01, 16});
  exact(rig, kvsim::tableScene({{500, 1000}, {600, 2000}}), 100);  // 1 ms
  const kvsim::FrameContent frame = oneFrame(rig);
  const kvsim::WavelengthAxis axis = rig.camera.wavelengthAxis();
  const double dark = rig.camera.sensor().darkLevel;
  for (std::size_t p = 0; p < frame.pixels.size(); ++p) {
    const double nm = axis.wavelength(double(p));
    // Between the two table points the rate rises by 10 counts per nm, so 550 nm gives 1500. Both
    // end points belong to the table; beyond them just the dark level remains.
    const double expected = nm < 500 || nm > 600 ? 0 : 1000 + 10 * (nm - 500);
    ASSERT_EQ(frame.pixels[p], std::lround(dark + expected)) << p;
  }
}

TEST(LightModel, SaturationClampsAtTheLargestValue) {
  for (int type : {1, 2}) {
    CameraRig rig(type);
    // Far more light than either type can represent, so the brightest pixel must stop at the
    // largest value, 16 bits for type 1 and 12 for type 2, instead of wrapping round to a small
    // one.
    exact(rig, kvsim::warmLamp(3000, 1e7));
    const kvsim::FrameContent frame = oneFrame(rig);
    const unsigned largest = type == 1 ? 65535 : 4095;
    EXPECT_EQ(*std::max_element(frame.pixels.begin(), frame.pixels.end()), largest) << type;
  }
}

TEST(LightModel, NonLinearityBendsTheSignal) {
  CameraRig rig(1);
  kvsim::SensorModel sensor = rig.camera.sensor();
  sensor.nonLinearity = 0.1;
  rig.camera.setSensor(sensor);
  exact(rig, kvsim::spectrumScene([](double) { return 40000; }));  // 40000 counts in 1 ms
  const double s = 40000;
  // The bend takes 0.1 * 40000 / 65535, about 6.1 percent, off the signal: 40000 becomes about
  // 37558.6. With this type's dark level of 1500 the pixels read 39059. The dark level is added
  // after the bend and is not bent itself.
  const double expected = sensor.darkLevel + s * (1 - 0.1 * s / 65535);
  for (auto v : oneFrame(rig).pixels) ASSERT_EQ(v, std::lround(expected));
}

TEST(LightModel, MercuryArgonLinesSitWhereTheAxisPutsThem) {
  CameraRig rig(1);
  kvsim::SensorModel sensor = rig.camera.sensor();
  // A constant level under the line would draw the centroid towards the middle of its window, so
  // the dark level is removed before the frame is taken.
  sensor.darkLevel = 0;
  rig.camera.setSensor(sensor);
  exact(rig, kvsim::mercuryArgonLamp(30000));
  const kvsim::FrameContent frame = oneFrame(rig);
  const kvsim::WavelengthAxis axis = rig.camera.wavelengthAxis();
  EXPECT_EQ(*std::max_element(frame.pixels.begin(), frame.pixels.end()), 30000);

  // Lines alone in their neighbourhood: the centroid lands on the pixel whose wavelength is the line's.
  for (double nm : {404.66, 435.83, 546.07, 912.30}) {
    double pixel = 0;
    while (axis.wavelength(pixel + 1) < nm) pixel += 1;
    // The loop stops at the last whole pixel below the line. This adds the fraction up to the next
    // one by linear interpolation, so that pixel is comparable with the centroid, which also falls
    // between pixels.
    pixel += (nm - axis.wavelength(pixel)) / (axis.wavelength(pixel + 1) - axis.wavelength(pixel));
    double sum = 0, moment = 0;
    // Seventeen pixels around the line, each weighted by its counts: moment / sum is the centre of
    // the light in pixels. The window must hold no second line, which is why the lines are picked
    // from those that stand alone.
    for (int p = int(pixel) - 8; p <= int(pixel) + 8; ++p) {
      sum += frame.pixels[std::size_t(p)];
      moment += p * double(frame.pixels[std::size_t(p)]);
    }
    EXPECT_NEAR(moment / sum, pixel, 0.05) << nm << " nm";
  }
}

TEST(LightModel, AWarmLampFollowsPlanckThroughTheSensorResponse) {
  CameraRig rig(3);
  // Eight-bit frames would keep just the upper byte of each value, too coarse for the ratio taken
  // below.
  rig.send({0x38, 0x01, 16});
  exact(rig, kvsim::warmLamp(2856, 30000));
  kvsim::SensorModel sensor = rig.camera.sensor();
  const kvsim::FrameContent frame = oneFrame(rig);
  const kvsim::WavelengthAxis axis = rig.camera.wavelengthAxis();
  const auto seen = [&](double nm) {
    const double planck = 1 / (std::pow(nm, 5) * std::expm1(1.438776877e7 / (nm * 2856)));
    return planck * kvsim::sensorResponse(nm);
  };
  const std::size_t a = 2000, b = 6000;
  // The ratio of two pixels cancels the lamp's peak and the exposure, so the expected side can
  // leave out constant factors. The dark level does not cancel and has to come off first. The
  // small tolerance leaves room for rounding to whole counts.
  const double measured = (frame.pixels[b] - sensor.darkLevel) / (frame.pixels[a] - sensor.darkLevel);
  EXPECT_NEAR(measured, seen(axis.wavelength(b)) / seen(axis.wavelength(a)), 1e-3);
}

TEST(LightModel, EightBitModesKeepOnlyTheBitsThatTravel) {
  CameraRig four(4);
  four.camera.setNoise(false);
  // At power-on type 4 sends the upper eight of twelve bits, which leaves multiples of 16. Type 3
  // below sends the upper eight of sixteen, hence multiples of 256. The recorded content shows the
  // loss already, before it is packed into bytes.
  for (auto v : oneFrame(four).pixels) ASSERT_EQ(v % 16, 0);
  CameraRig three(3);
  three.camera.setNoise(false);
  for (auto v : oneFrame(three).pixels) ASSERT_EQ(v % 256, 0);
}

TEST(LightModel, TypeSixSendsFourSamplesOfEachPixel) {
  CameraRig rig(6);
  rig.camera.setNoise(false);
  const kvsim::FrameContent frame = oneFrame(rig);
  ASSERT_EQ(frame.pixels.size(), 4096u);
  ASSERT_EQ(rig.camera.sensorPixels(), 1024);
  // Walks in groups of four: values p to p + 3 come from one sensor pixel and, with noise off,
  // must equal the first of them. The 4096 values thus cover 1024 pixels.
  for (std::size_t p = 0; p < frame.pixels.size(); p += 4)
    ASSERT_TRUE(std::all_of(frame.pixels.begin() + long(p), frame.pixels.begin() + long(p) + 4,
                            [&](auto v) { return v == frame.pixels[p]; }));
}

TEST(LightModel, NoiseIsRepeatableFromItsSeed) {
  // Each call builds a rig of its own and takes the same steps, so two results can differ through
  // the seed alone.
  const auto frameWithSeed = [](std::uint64_t seed) {
    CameraRig rig(2);
    rig.camera.setNoiseSeed(seed);
    return oneFrame(rig).pixels;
  };
  EXPECT_EQ(frameWithSeed(7), frameWithSeed(7));
  EXPECT_NE(frameWithSeed(7), frameWithSeed(8));
}

TEST(LightModel, ReadAndShotNoiseHaveTheirVariance) {
  CameraRig rig(1);
  rig.camera.setScene(kvsim::darkScene());
  const kvsim::SensorModel sensor = rig.camera.sensor();
  const auto darkFrame = oneFrame(rig).pixels;
  EXPECT_NEAR(mean(darkFrame), sensor.darkLevel, 1.0);
  // A dark frame has no light and so no shot noise; its spread is the read noise. Over 3648 pixels
  // the estimate scatters by about 1.2 percent if the noise is Gaussian, well inside the 10
  // percent allowed.
  EXPECT_NEAR(std::sqrt(variance(darkFrame)), sensor.readNoise, 0.1 * sensor.readNoise);

  const double signal = 20000;  // in 1 ms
  rig.camera.setScene(kvsim::spectrumScene([&](double) { return signal; }));
  const auto flat = oneFrame(rig).pixels;
  EXPECT_NEAR(mean(flat), sensor.darkLevel + signal, 8.0);
  // Variances of independent noises add. Shot noise has a variance in electrons equal to their
  // number, which in counts is the signal divided by electrons per count: at 2 electrons per
  // count, 20000 counts would add 10000.
  const double expected = sensor.readNoise * sensor.readNoise + signal / sensor.electronsPerCount;
  EXPECT_NEAR(variance(flat), expected, 0.1 * expected);
}

// A lamp switched while the camera exposes: frames exposed before keep what
// they saw, whenever they are sent, and the frame exposed across the switch
// sees each light for its share of the exposure.
TEST(LightModel, ASceneChangedAtATimeLightsOnlyTheExposuresAfterIt) {
  CameraRig rig(2);  // 1 ms exposures, one every 1 ms
  rig.camera.setNoise(false);
  rig.camera.setSensor({100, 0, 1, 0});
  rig.camera.setScene(kvsim::spectrumScene([](double) { return 400.0; }));
  rig.send({0x31, 0x02, 0x00, 10});
  rig.send({0x50, 0x01, 0x00});  // the exposures start now
  const kvsim::Clock::time_point start = rig.port.now();
  // The switch lies 2.5 ms after the reset that starts the exposures, in the middle of the third
  // one. It is announced before any of the frames is exposed, so the first two also show that a
  // pending change does not act early.
  rig.camera.setScene(kvsim::spectrumScene([](double) { return 1200.0; }), start + std::chrono::microseconds(2500));
  rig.wait(milliseconds(5));
  ASSERT_EQ(rig.ready(), 5u);
  rig.request(5);
  const std::vector<kvsim::FrameContent> frames = rig.camera.lastBatch();
  ASSERT_EQ(frames.size(), 5u);
  // Dark level 100 plus light: 400 counts give 500, 1200 give 1300. The third frame, from 2 to 3
  // ms, gets half a ms of each, 200 + 600, and reads 900.
  const std::uint16_t expected[] = {500, 500, 900, 1300, 1300};
  for (std::size_t k = 0; k < frames.size(); ++k)
    for (std::size_t p = 0; p < frames[k].pixels.size(); p += 211) ASSERT_EQ(frames[k].pixels[p], expected[k]) << k;
  // Later frames see the new light alone.
  rig.wait(milliseconds(2));
  rig.ready();
  rig.request(1);
  EXPECT_EQ(rig.camera.lastBatch().at(0).pixels[0], 1300);
}

// A camera with a shutter on GPIO line 2 in front of a flat light of 400
// counts per ms (1 ms exposures, one every 1 ms, dark level 100).
CameraRig& shuttered(CameraRig& rig) {
  kvsim::LightSetup light;
  light.scene = kvsim::spectrumScene([](double) { return 400.0; });
  // setLight replaces the whole setup, so the camera's own axis is copied in to stay as it was.
  light.axis = rig.camera.wavelengthAxis();
  light.sensor = {100, 0, 1, 0};
  light.noise = false;
  light.shutterLine = 2;
  rig.camera.setLight(std::move(light));
  rig.send({0x31, 0x02, 0x00, 10});
  return rig;
}

// The first pixel of the next frame exposed from now on.
std::uint16_t nextFrame(CameraRig& rig) {
  // Starts a new exposure now, so that 1 ms later exactly one frame is ready and it saw the
  // present state of shutter and scene for its full length.
  rig.send({0x50, 0x01, 0x00});
  rig.wait(milliseconds(1));
  rig.ready();
  rig.request(1);
  return rig.camera.lastBatch().at(0).pixels.at(0);
}

TEST(LightModel, TheShutterClosesWhileItsLineIsAnOutputDrivenHigh) {
  struct Case {
    std::uint8_t directions, outputs;
    bool closed;
  };
  // A direction bit of 0 makes the line an output. 0xFD clears just bit 0x02, and with 0x02 in the
  // outputs the shutter closes; either byte alone is not enough.
  const Case cases[] = {
      {0xFF, 0x00, false},  // power-on: every line an input
      {0xFF, 0x02, false},  // driven high, but an input
      {0xFD, 0x00, false},  // an output, low
      {0xFD, 0x02, true},   // an output, high
      {0xF0, 0x0F, true},   // every line an output, every one high
      {0xF0, 0x0D, false},  // every line high but the shutter's
      {0xFE, 0x01, false},  // another line
  };
  for (const Case& c : cases) {
    CameraRig rig(2);
    shuttered(rig);
    rig.send({0x40, 0x02, 0x03, c.directions});
    rig.send({0x40, 0x02, 0x01, c.outputs});
    EXPECT_EQ(rig.camera.shutterClosed(), c.closed) << int(c.directions) << " " << int(c.outputs);
    // Closed leaves the dark level of 100; open adds 400 counts for the 1 ms exposure.
    EXPECT_EQ(nextFrame(rig), c.closed ? 100 : 500) << int(c.directions) << " " << int(c.outputs);
    EXPECT_TRUE(rig.camera.violations().empty());
  }
}

TEST(LightModel, BehindTheShutterTheSceneChangesUnseenAndShowsWhenItOpens) {
  CameraRig rig(2);
  shuttered(rig);
  rig.send({0x40, 0x02, 0x03, 0xFD});
  rig.send({0x40, 0x02, 0x01, 0x02});
  EXPECT_EQ(nextFrame(rig), 100);
  // Another lamp in front of the closed shutter.
  rig.camera.setScene(kvsim::spectrumScene([](double) { return 1200.0; }));
  EXPECT_EQ(nextFrame(rig), 100);
  // A frame exposed while the shutter opens sees the light for its share.
  rig.send({0x50, 0x01, 0x00});
  rig.wait(std::chrono::microseconds(500));
  // Drives the line low halfway through the 1 ms exposure. The frame gets no light for the first
  // half and 1200 counts per ms for the second: 100 + 600 = 700.
  rig.send({0x40, 0x02, 0x01, 0x00});
  rig.wait(std::chrono::microseconds(500));
  rig.ready();
  rig.request(1);
  EXPECT_EQ(rig.camera.lastBatch().at(0).pixels.at(0), 700);
  EXPECT_FALSE(rig.camera.shutterClosed());
  EXPECT_EQ(nextFrame(rig), 1300);
}

TEST(LightModel, BadSettingsAreRefusedAndChangeNothing) {
  CameraRig rig(1);
  const kvsim::WavelengthAxis before = rig.camera.wavelengthAxis();
  kvsim::WavelengthAxis falling = before;
  falling.coefficients[1] = -0.2;
  EXPECT_THROW(rig.camera.setWavelengthAxis(falling), std::invalid_argument);
  kvsim::WavelengthAxis folding = before;
  folding.coefficients[2] = -1e-4;  // turns back before the last pixel
  EXPECT_THROW(rig.camera.setWavelengthAxis(folding), std::invalid_argument);
  EXPECT_EQ(rig.camera.wavelengthAxis().coefficients, before.coefficients);

  EXPECT_THROW(kvsim::tableScene({{600, 1}, {500, 2}}), std::invalid_argument);
  EXPECT_THROW(kvsim::tableScene({{500, -1}}), std::invalid_argument);
  // The rate is negative above 700 nm alone, so the refusal shows that setScene examines the scene
  // across the camera's wavelengths and not at a single point.
  EXPECT_THROW(rig.camera.setScene(kvsim::spectrumScene([](double nm) { return nm > 700 ? -1.0 : 1.0; })),
               std::invalid_argument);
  EXPECT_THROW(rig.camera.setScene(kvsim::spectrumScene(nullptr)), std::invalid_argument);
  EXPECT_THROW(rig.camera.setScene(kvsim::warmLamp(0, 100)), std::invalid_argument);
  EXPECT_THROW(rig.camera.setScene(kvsim::mercuryArgonLamp(100, 0)), std::invalid_argument);

  kvsim::SensorModel sensor = rig.camera.sensor();
  // With the bend s * (1 - 0.8 * s / 65535) the signal would peak near s = 40959 and then fall, so
  // more light would give fewer counts.
  sensor.nonLinearity = 0.8;
  EXPECT_THROW(rig.camera.setSensor(sensor), std::invalid_argument);
  // Read afresh to get rid of the refused nonlinearity; the dark level is then the one bad value
  // in the next call.
  sensor = rig.camera.sensor();
  sensor.darkLevel = 70000;
  EXPECT_THROW(rig.camera.setSensor(sensor), std::invalid_argument);
  EXPECT_EQ(rig.camera.sensor().darkLevel, 1500);

  // All at once: one refused value keeps the axis it came with out too.
  kvsim::WavelengthAxis rising = before;
  rising.coefficients[0] = 300;
  // sensor still carries the dark level of 70000 that was refused above. The new axis must not be
  // taken over before the sensor is checked, or the camera would be left with half a setup.
  EXPECT_THROW(rig.camera.setLight({kvsim::darkScene(), rising, sensor, false}), std::invalid_argument);
  EXPECT_EQ(rig.camera.wavelengthAxis().coefficients, before.coefficients);
  EXPECT_EQ(rig.camera.sensor().darkLevel, 1500);
}

TEST(LightModel, EveryCameraHasAnAxisOverItsPixelsFrom340To1030Nm) {
  for (int type = 0; type <= 6; ++type) {
    CameraRig rig(type);
    const kvsim::WavelengthAxis axis = rig.camera.wavelengthAxis();
    EXPECT_DOUBLE_EQ(axis.wavelength(0), 340) << type;
    // Uses the sensor's pixels, not the values in a frame: type 6 sends 4096 values from 1024
    // pixels, and its axis ends at pixel 1023. The tolerance covers floating-point rounding.
    EXPECT_NEAR(axis.wavelength(rig.camera.sensorPixels() - 1), 1030, 1e-9) << type;
  }
  EXPECT_EQ(kvsim::mercuryArgonLines().size(), 32u);
}

}  // namespace
