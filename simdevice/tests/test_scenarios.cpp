// The built-in scenarios: names, and which devices a correct enumeration finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <string>

#include "sim_port.h"

namespace {

// Checks the built-in scenarios as plain data first and as running cameras afterwards. The helpers
// at the top fetch a scenario's device list, pick out the devices that a spectrometer search
// accepts and trim their padded identity fields, so tests can compare short strings. The later
// tests copy a scenario's camera, EEPROM or light settings into a CameraModel; those that need
// frames or a shutter state send command bytes through onEp1Out with a ClockPort, whose time they
// move by hand. A light has to be set and the exposure sent before frames are requested, since the
// expected pixel values are computed from both.
std::string field(const kvsim::IdentityField& f) {
  std::string s(f.begin(), f.end());
  // The explicit length 2 keeps the NUL in the set of padding characters; as a plain C string the
  // set would end after the space. For a field of padding only, find_last_not_of gives npos, and
  // npos + 1 wraps to 0, so the result is an empty string.
  return s.substr(0, s.find_last_not_of(std::string(" \0", 2)) + 1);
}

// The rule the transport applies: vendor and product ID, and the maker's name
// anywhere in the product string.
bool isSpectrometer(const kvsim::DeviceDesc& desc) {
  return desc.vendorId == 0x04B4 && desc.productId == 0x0328 && desc.product.find("Korvane") != std::string::npos;
}

bool hasEndpoint(const kvsim::DeviceDesc& desc, std::uint8_t address) {
  return std::any_of(desc.endpoints.begin(), desc.endpoints.end(),
                     [&](const kvsim::EndpointDesc& e) { return e.address == address; });
}

std::vector<std::string> serialsFound(const std::vector<kvsim::ScenarioDevice>& devices) {
  std::vector<std::string> serials;
  for (const auto& d : devices)
    if (isSpectrometer(d.desc)) serials.push_back(field(d.camera.serialNo));
  return serials;
}

// An unknown name records a failure but still yields an empty list, so callers check the size with
// ASSERT before they index. The failure also keeps a missing "empty" scenario from passing as one
// without devices.
std::vector<kvsim::ScenarioDevice> devicesOf(std::string_view name) {
  auto devices = kvsim::scenarioDevices(name);
  EXPECT_TRUE(devices) << name;
  return devices ? *devices : std::vector<kvsim::ScenarioDevice>{};
}

TEST(Scenarios, EveryNameIsDescribedOnceAndBuilds) {
  const auto names = kvsim::scenarioNames();
  // A set drops duplicates, so equal sizes mean that no name occurs twice.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  EXPECT_EQ(names.front(), "default");
  for (const auto& info : kvsim::scenarioInfo()) {
    EXPECT_FALSE(info.description.empty()) << info.name;
    EXPECT_TRUE(kvsim::scenarioDevices(info.name)) << info.name;
  }
  EXPECT_FALSE(kvsim::scenarioDevices("no-such-scenario"));
  EXPECT_FALSE(kvsim::scenarioDevices(""));
}

TEST(Scenarios, DefaultIsOneTypeOneLynCamera) {
  const auto devices = devicesOf("default");
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_TRUE(isSpectrometer(devices[0].desc));
  EXPECT_TRUE(hasEndpoint(devices[0].desc, 0x82));
  EXPECT_EQ(devices[0].camera.cameraType, 1);
  EXPECT_EQ(field(devices[0].camera.moduleNo), "LYN-3648");
  EXPECT_EQ(field(devices[0].camera.serialNo), "24030017");
  EXPECT_TRUE(devicesOf("empty").empty());
}

TEST(Scenarios, CameraTypesHoldOneCameraPerTypeAndSingleTypeScenariosMatch) {
  const auto devices = devicesOf("camera-types");
  // Fatal, because the loop below uses the camera type, 0 to 6, as an index into this list.
  ASSERT_EQ(devices.size(), 7u);
  for (int type = 0; type <= 6; ++type) {
    const auto& device = devices[static_cast<std::size_t>(type)];
    EXPECT_TRUE(isSpectrometer(device.desc));
    EXPECT_EQ(device.camera.cameraType, type);
    const auto single = devicesOf("type-" + std::to_string(type));
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].camera.moduleNo, device.camera.moduleNo);
    EXPECT_EQ(single[0].camera.cameraType, type);
  }
}

TEST(Scenarios, EightDevicesAreEightDistinctCameras) {
  const auto serials = serialsFound(devicesOf("eight-devices"));
  ASSERT_EQ(serials.size(), 8u);
  EXPECT_EQ(serials.front(), "EIGHT-1");
  EXPECT_EQ(serials.back(), "EIGHT-8");
  EXPECT_EQ(std::set<std::string>(serials.begin(), serials.end()).size(), 8u);
}

TEST(Scenarios, DecoysLeaveFourDevicesToFind) {
  const auto devices = devicesOf("decoys");
  EXPECT_EQ(devices.size(), 7u);
  // Three of the seven devices fail the vendor, product and name rule. The comparison also fixes
  // the order, which is the order of the device list.
  EXPECT_EQ(serialsFound(devices), (std::vector<std::string>{"DECOYS-A", "DECOYS-B", "DECOYS-NOEP2", "DECOYS-C"}));
  // Compares two booleans, so it fails both when another device lacks endpoint 0x82 and when
  // DECOYS-NOEP2 has it. That device still counts as found, because isSpectrometer does not look
  // at endpoints.
  for (const auto& d : devices) EXPECT_EQ(hasEndpoint(d.desc, 0x82), field(d.camera.serialNo) != "DECOYS-NOEP2");
}

TEST(Scenarios, Bus40HasCamerasPastTheThirtyFirstPosition) {
  const auto devices = devicesOf("bus-40");
  ASSERT_EQ(devices.size(), 40u);
  EXPECT_EQ(serialsFound(devices), (std::vector<std::string>{"BUS40-5", "BUS40-31", "BUS40-39"}));
  std::set<std::string> ports;
  for (const auto& d : devices) ports.insert(d.desc.portPath);
  // Port paths repeated within the scenario would collapse in the set and leave fewer than 40.
  EXPECT_EQ(ports.size(), 40u);
}

TEST(Scenarios, EepromScenariosAreOneModelWithFourEepromStates) {
  const auto model = devicesOf("eeprom-model");
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(model[0].camera.cameraType, 1);
  EXPECT_EQ(field(model[0].camera.moduleNo), "LYN-3648E");
  EXPECT_EQ(model[0].eepromAddress, 0x4000u);
  const std::vector<std::uint8_t> image(model[0].eeprom.begin(), model[0].eeprom.end());
  ASSERT_FALSE(image.empty());
  // The half-written image is recognised further down by a last byte of 0xFF, which proves
  // something only if the complete image ends in another value.
  EXPECT_NE(image.back(), 0xFF);

  std::map<std::string, std::vector<std::uint8_t>> images;
  for (const char* name : {"eeprom-blank", "eeprom-bad-crc", "eeprom-half-written"}) {
    const auto devices = devicesOf(name);
    ASSERT_EQ(devices.size(), 1u) << name;
    EXPECT_EQ(devices[0].camera.moduleNo, model[0].camera.moduleNo) << name;
    EXPECT_EQ(devices[0].camera.serialNo, model[0].camera.serialNo) << name;
    images[name].assign(devices[0].eeprom.begin(), devices[0].eeprom.end());
  }
  // The blank state is given as no bytes at all, not as a run of 0xFF.
  EXPECT_TRUE(images["eeprom-blank"].empty());
  const auto& badCrc = images["eeprom-bad-crc"];
  ASSERT_EQ(badCrc.size(), image.size());
  // Counts the positions where the two images differ: not_equal_to gives 1 for a differing pair
  // and plus adds them up, so exactly one byte is changed. The size check above must come first,
  // because inner_product reads as many bytes from badCrc as image has.
  EXPECT_EQ(std::inner_product(image.begin(), image.end(), badCrc.begin(), 0, std::plus<>(), std::not_equal_to<>()), 1);
  const auto& halfWritten = images["eeprom-half-written"];
  ASSERT_EQ(halfWritten.size(), image.size());
  EXPECT_NE(halfWritten, image);
  EXPECT_EQ(halfWritten.back(), 0xFF) << "the last pages were never written";

  // The camera holds the image where the scenario puts it, blank elsewhere.
  kvsim::CameraModel camera(model[0].camera);
  camera.setEeprom(model[0].eepromAddress, model[0].eeprom);
  EXPECT_EQ(camera.eeprom(0x4000, image.size()), image);
  // 0x3FF0 + 16 = 0x4000, so these are the sixteen bytes directly before the image.
  EXPECT_EQ(camera.eeprom(0x3FF0, 16), std::vector<std::uint8_t>(16, 0xFF));
}

TEST(Scenarios, KnownLightShowsTheValuesItsDescriptionGives) {
  const auto devices = devicesOf("known-light");
  ASSERT_EQ(devices.size(), 3u);
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const kvsim::ScenarioDevice& device = devices[i];
    const bool small = i == 1;
    EXPECT_TRUE(isSpectrometer(device.desc));
    EXPECT_EQ(field(device.camera.moduleNo), small ? "LYN-1024" : "LYN-3648");
    EXPECT_EQ(field(device.camera.serialNo), "KNOWN-" + std::to_string(i + 1));
    ASSERT_TRUE(device.light);

    // Two frames of 3 ms each (16-bit ones from the 12-bit camera), as
    // loadScenario sets the camera up.
    kvsim::CameraModel camera(device.camera);
    camera.setLight(*device.light);
    kvsim::test::ClockPort port;
    const auto send = [&](const kvsim::test::Bytes& command) { camera.onEp1Out(port, command); };
    // Both values make 3 ms: 300 steps of 0.01 ms on the small camera, 30 steps of 0.1 ms on the
    // others.
    const std::uint16_t steps = small ? 300 : 30;
    if (small) send({0x38, 0x01, 16});
    // The step count goes high byte first: 300 is sent as 0x01 0x2C and 30 as 0x00 0x1E.
    send({0x31, 0x02, std::uint8_t(steps >> 8), std::uint8_t(steps)});
    port.time += kvsim::test::milliseconds(50);
    // The second byte of these commands is the number of bytes that follow. Both forms ask for two
    // frames, with the count in two bytes for the small camera and in one for the others.
    send(small ? kvsim::test::Bytes{0x34, 0x02, 0x00, 0x02} : kvsim::test::Bytes{0x34, 0x01, 0x02});
    const std::vector<kvsim::FrameContent> frames = camera.lastBatch();
    ASSERT_EQ(frames.size(), 2u);
    const double dark = small ? 100 : 1000;
    for (const kvsim::FrameContent& frame : frames) {
      ASSERT_EQ(frame.pixels.size(), small ? 1024u : 3648u);
      // The signal rises by a quarter unit per pixel from 300, is divided by 8, multiplied by the
      // 3 ms and rounded half up. Pixel 0 gives 300 / 8 * 3 = 112.5, so 1113 over a dark level of
      // 1000 and 213 over 100; pixel 100 gives 121.875, so 1122 and 222.
      for (std::size_t p = 0; p < frame.pixels.size(); ++p)
        ASSERT_EQ(frame.pixels[p], std::floor(dark + (300 + p / 4.0) / 8 * 3 + 0.5)) << p;
      for (std::uint16_t value : frame.opticalBlack) EXPECT_EQ(value, dark);
    }
  }
}

TEST(Scenarios, TheLampScenariosHaveAShutterOnGpioLineOne) {
  for (const char* name : {"standard-lamp", "hg-ar-lamp"}) {
    const auto devices = devicesOf(name);
    ASSERT_EQ(devices.size(), 1u) << name;
    ASSERT_TRUE(devices[0].light) << name;
    EXPECT_EQ(devices[0].light->shutterLine, 1) << name;
    kvsim::CameraModel camera(devices[0].camera);
    camera.setLight(*devices[0].light);
    kvsim::test::ClockPort port;
    camera.onEp1Out(port, kvsim::test::Bytes{0x40, 0x02, 0x03, 0xFE});
    // Seeing the shutter open first shows that the closed state below comes from the second
    // command and is not simply where the camera started.
    EXPECT_FALSE(camera.shutterClosed()) << name;
    camera.onEp1Out(port, kvsim::test::Bytes{0x40, 0x02, 0x01, 0x01});
    EXPECT_TRUE(camera.shutterClosed()) << name;
  }
}

TEST(Scenarios, StandardLampShowsItsIrradianceThroughItsResponse) {
  const auto devices = devicesOf("standard-lamp");
  ASSERT_EQ(devices.size(), 1u);
  const kvsim::ScenarioDevice& device = devices[0];
  EXPECT_TRUE(isSpectrometer(device.desc));
  EXPECT_EQ(field(device.camera.serialNo), "LAMP-2856");
  ASSERT_TRUE(device.light);
  EXPECT_TRUE(device.light->noise);

  // One 10 ms frame without noise.
  kvsim::CameraModel camera(device.camera);
  // A copy, because the scenario's own light has noise switched on, and the exact pixel comparison
  // below needs it off.
  kvsim::LightSetup light = *device.light;
  light.noise = false;
  camera.setLight(light);
  kvsim::test::ClockPort port;
  const auto send = [&](const kvsim::test::Bytes& command) { camera.onEp1Out(port, command); };
  send({0x31, 0x02, 0x00, 100});
  port.time += kvsim::test::milliseconds(50);
  send({0x34, 0x01, 0x01});
  const std::vector<kvsim::FrameContent> frames = camera.lastBatch();
  ASSERT_EQ(frames.size(), 1u);
  // Planck's law of its own, scaled to 5 at 560 nm.
  const auto planck = [](double nm) {
    return 1 / (std::pow(nm * 1e-9, 5) * std::expm1(1.438776877e-2 / (nm * 1e-9 * 2856)));
  };
  // Every 101st pixel is enough to sample the whole axis.
  for (std::size_t p = 0; p < frames[0].pixels.size(); p += 101) {
    const double nm = light.axis.wavelength(double(p));
    const double irradiance = 5 * planck(nm) / planck(560);
    // The tolerance scales with the value, so dim and bright wavelengths are held to the same
    // relative precision.
    EXPECT_NEAR(kvsim::standardLampIrradiance(nm, 2856, 5), irradiance, 1e-12 * irradiance) << p;
    // Dark level plus signal, where the last factor is the 10 ms exposure. At 560 nm the
    // irradiance is 5, so a response r gives 1500 + 7500 * r.
    const double expected = 1500 + 150 * kvsim::sensorResponse(nm) * irradiance * 10;
    EXPECT_EQ(frames[0].pixels[p], std::floor(expected + 0.5)) << p;
  }
}

}  // namespace
