// Built-in bus scenarios of the simulated spectrometer. This table is the one
// place where they are named and described; KVUSB_SIM_SCENARIO picks one.
#include <algorithm>
#include <array>
#include <chrono>
#include <string>

#include "eeprom_images.h"
#include "sim_camera.h"

namespace kvsim {
namespace {

using Devices = std::vector<ScenarioDevice>;

constexpr std::uint16_t kCypressVendor = 0x04B4;
constexpr std::uint16_t kCameraProduct = 0x0328;

std::string port(std::size_t index) { return "1-" + std::to_string(index + 1); }

ScenarioDevice camera(int type, std::string_view moduleNo, std::string_view serialNo, Padding padding = Padding::Nul) {
  ScenarioDevice device;
  device.camera.cameraType = type;
  device.camera.moduleNo = identityField(moduleNo, padding);
  device.camera.serialNo = identityField(serialNo, padding);
  return device;
}

// A device that enumeration must pass over; its identity names it, so a host
// that opens it by mistake shows that in what it reads.
ScenarioDevice decoy(std::uint16_t vendorId, std::uint16_t productId, std::string product, std::string_view moduleNo) {
  ScenarioDevice device = camera(0, moduleNo, "DECOY");
  device.desc.vendorId = vendorId;
  device.desc.productId = productId;
  device.desc.product = std::move(product);
  return device;
}

Devices numbered(Devices devices) {
  for (std::size_t i = 0; i < devices.size(); ++i) devices[i].desc.portPath = port(i);
  return devices;
}

// One camera of each type 0..6, with module numbers such as the makers use.
// The type-1 module is blank-padded and ends in 'E' (an EEPROM model).
ScenarioDevice typeCamera(int type) {
  switch (type) {
    case 0: return camera(0, "ZOP-2048", "CT0-0100");
    case 1: return camera(1, "LYN-3648E", "CT1-0101", Padding::Blank);
    case 2: return camera(2, "KV6R38-2048", "CT2-0102");
    case 3: return camera(3, "KV8W36-8100", "CT3-0103");
    case 4: return camera(4, "CCD947M", "CT4-0104");
    case 5: return camera(5, "LYN-1024", "CT5-0105");
    default: return camera(6, "ZOP-1024", "CT6-0106");
  }
}

Devices defaultBus() { return numbered({camera(1, "LYN-3648", "24030017")}); }

Devices cameraTypes() {
  Devices devices;
  for (int type = 0; type <= 6; ++type) devices.push_back(typeCamera(type));
  return numbered(std::move(devices));
}

template <int Type>
Devices singleType() {
  return numbered({typeCamera(Type)});
}

Devices eightDevices() {
  Devices devices;
  for (int i = 1; i <= 8; ++i) {
    const bool small = i % 2 == 0;
    devices.push_back(camera(small ? 5 : 1, small ? "LYN-1024" : "LYN-3648", "EIGHT-" + std::to_string(i)));
  }
  return numbered(std::move(devices));
}

Devices decoys() {
  ScenarioDevice noEp2 = camera(1, "LYN-3648", "DECOYS-NOEP2");
  noEp2.desc.endpoints = {{0x01, 512}, {0x81, 512}, {0x86, 512}};
  ScenarioDevice extraEndpoints = camera(1, "LYN-3648E", "DECOYS-C");
  extraEndpoints.desc.endpoints = {{0x01, 512}, {0x81, 512}, {0x86, 512}, {0x82, 512, false}};
  return numbered({
      decoy(0x1234, kCameraProduct, "Korvane Line Camera", "DECOY-VID"),
      camera(1, "LYN-3648", "DECOYS-A"),
      decoy(kCypressVendor, kCameraProduct, "FX2 Line Camera", "DECOY-STRING"),
      decoy(kCypressVendor, 0x1004, "Korvane Line Camera", "DECOY-PID"),
      camera(5, "LYN-1024", "DECOYS-B"),
      noEp2,
      extraEndpoints,
  });
}

Devices bus40() {
  constexpr std::array<std::size_t, 3> kCameraSlots{5, 31, 39};
  Devices devices;
  for (std::size_t i = 0; i < 40; ++i) {
    const auto slot = std::find(kCameraSlots.begin(), kCameraSlots.end(), i);
    if (slot != kCameraSlots.end())
      devices.push_back(camera(1, "LYN-3648", "BUS40-" + std::to_string(i)));
    else
      devices.push_back(
          decoy(0x046D, static_cast<std::uint16_t>(0xC500 + i), "USB Receiver", "FOREIGN-" + std::to_string(i)));
  }
  return numbered(std::move(devices));
}

// A 3648-pixel model that keeps its calibration in blocks of its EEPROM
// (type 1, module number ending in 'E'), starting from the image given.
Devices eepromModel(std::span<const std::uint8_t> image) {
  ScenarioDevice device = camera(1, "LYN-3648E", "EE-24030101");
  device.eepromAddress = sim::kEepromImageAddress;
  device.eeprom = image;
  return numbered({device});
}

// The EEPROM model in front of a mercury-argon calibration lamp. Its pixels
// look where the wavelength calibration in its EEPROM image says they do
// (data/README.md), so a host that loads that calibration finds every line
// at its published wavelength; its absolute irradiance calibration is the
// one a standard lamp gives this sensor (kHgArLampResponse).
Devices mercuryArgonLampModel() {
  Devices devices = eepromModel(sim::eepromHgArLampImage());
  LightSetup light;
  light.scene = mercuryArgonLamp(20000);
  light.axis = {{341.27, 0.1403, -6.9E-6, -1.2E-10}};
  light.sensor = {1500, 12, 1.5, 0};
  light.shutterLine = kLampShutterLine;
  devices.front().light = std::move(light);
  return devices;
}

// Spectrometers whose every pixel value a host can work out: pixel p looks at
// 300 + p/4 nm, the light gives nm/8 counts per ms of exposure, and there is
// no noise. With whole milliseconds of exposure every value is exact.
Devices knownLight() {
  Devices devices;
  for (int i = 1; i <= 3; ++i) {
    const bool small = i == 2;
    ScenarioDevice device = camera(small ? 5 : 1, small ? "LYN-1024" : "LYN-3648", "KNOWN-" + std::to_string(i));
    LightSetup light{spectrumScene([](double nm) { return nm / 8; }), {{300, 0.25, 0, 0}}, {}, false};
    light.sensor.darkLevel = small ? 100 : 1000;
    device.light = std::move(light);
    devices.push_back(std::move(device));
  }
  return numbered(std::move(devices));
}

// A spectrometer in front of a standard lamp whose spectral irradiance is
// known (sim_light.h: 2856 K, 5 µW/(cm²·nm) at 560 nm), seen through a known
// response on the default axis, with the sensor's noise: what an absolute
// irradiance calibration needs besides the wavelength and linearity
// calibrations that a host gives the device, and a dark field (the shutter
// on GPIO line 1 covers the lamp).
Devices standardLampModel() {
  ScenarioDevice device = camera(1, "LYN-3648", "LAMP-2856");
  LightSetup light;
  light.scene = standardLamp(kStandardLampKelvin, kStandardLampAt560nm, kStandardLampResponse);
  light.axis = defaultWavelengthAxis(3648);
  light.sensor = {1500, 12, 1.5, 0};
  light.shutterLine = kLampShutterLine;
  device.light = std::move(light);
  return numbered({device});
}

// The default spectrometer, which goes through these events once a host
// grabs from it (times from its first frame request).
Devices faulting(std::vector<TimedEvent> events) {
  Devices devices = defaultBus();
  devices.front().events = std::move(events);
  return devices;
}

constexpr auto kFaultAfter = std::chrono::seconds(3);
constexpr auto kBackAfter = std::chrono::seconds(6);

TimedEvent faultAt(Clock::duration after, Fault fault, std::uint8_t endpoint = 0) {
  return {TimedEvent::Kind::Fault, after, fault, endpoint, 0};
}

Devices unplugged() { return faulting({faultAt(kFaultAfter, Fault::Disconnect)}); }

Devices unpluggedAndBack() {
  return faulting({faultAt(kFaultAfter, Fault::Disconnect), {TimedEvent::Kind::Reconnect, kBackAfter}});
}

// The camera's firmware stops serving EP2: frame reads time out, while EP1
// still answers.
Devices stalled() { return faulting({faultAt(kFaultAfter, Fault::Silence, 0x82)}); }

// The camera's next EP2 reply runs past the end of what the host asked for.
Devices babbling() { return faulting({faultAt(kFaultAfter, Fault::Babble, 0x82)}); }

struct Scenario {
  ScenarioInfo info;
  Devices (*devices)();
};

constexpr Scenario kScenarios[] = {
    {{"default", "one spectrometer: type-1 camera \"LYN-3648\" (3648 pixels), serial \"24030017\""}, defaultBus},
    {{"empty", "no device on the bus"}, [] { return Devices{}; }},
    {{"camera-types",
      "seven spectrometers, one of each camera type 0..6 in that order: \"ZOP-2048\", \"LYN-3648E\", "
      "\"KV6R38-2048\", \"KV8W36-8100\", \"CCD947M\", \"LYN-1024\", \"ZOP-1024\""},
     cameraTypes},
    {{"type-0", "one spectrometer with the type-0 camera of \"camera-types\""}, singleType<0>},
    {{"type-1", "one spectrometer with the type-1 camera of \"camera-types\""}, singleType<1>},
    {{"type-2", "one spectrometer with the type-2 camera of \"camera-types\""}, singleType<2>},
    {{"type-3", "one spectrometer with the type-3 camera of \"camera-types\""}, singleType<3>},
    {{"type-4", "one spectrometer with the type-4 camera of \"camera-types\""}, singleType<4>},
    {{"type-5", "one spectrometer with the type-5 camera of \"camera-types\""}, singleType<5>},
    {{"type-6", "one spectrometer with the type-6 camera of \"camera-types\""}, singleType<6>},
    {{"eight-devices",
      "eight spectrometers, alternately \"LYN-3648\" and \"LYN-1024\", serials \"EIGHT-1\" .. \"EIGHT-8\""},
     eightDevices},
    {{"decoys",
      "seven devices: a wrong vendor ID, camera \"DECOYS-A\", a product string without the maker's "
      "name, a wrong product ID, camera \"DECOYS-B\", a camera without the 0x82 endpoint "
      "(\"DECOYS-NOEP2\": found, but it cannot stream frames) and camera \"DECOYS-C\" with an extra "
      "endpoint; discovery finds four"},
     decoys},
    {{"bus-40",
      "forty devices, of which only those at bus positions 5, 31 and 39 are spectrometers "
      "(serials \"BUS40-5\", \"BUS40-31\", \"BUS40-39\")"},
     bus40},
    {{"known-light",
      "three spectrometers without noise, \"LYN-3648\", \"LYN-1024\" and \"LYN-3648\" with serials "
      "\"KNOWN-1\" .. \"KNOWN-3\": pixel p looks at 300 + p/4 nm, the light there gives nm/8 counts "
      "per ms of exposure, on a dark level of 1000 counts (\"LYN-3648\") or 100 counts (\"LYN-1024\")"},
     knownLight},
    {{"eeprom-model",
      "one spectrometer that keeps its calibration in its EEPROM: type-1 camera \"LYN-3648E\", "
      "serial \"EE-24030101\", whose EEPROM holds valid wavelength, ETC, RRC and AIC blocks"},
     [] { return eepromModel(sim::eepromModelImage()); }},
    {{"eeprom-blank", "the spectrometer of \"eeprom-model\" with a blank EEPROM (every byte 0xFF)"},
     [] { return eepromModel({}); }},
    {{"eeprom-bad-crc", "the spectrometer of \"eeprom-model\" with one bit of its wavelength block's CRC flipped"},
     [] { return eepromModel(sim::eepromBadCrcImage()); }},
    {{"eeprom-half-written",
      "the spectrometer of \"eeprom-model\" whose AIC block was written only up to its middle "
      "page, as when power fails during a save; the pages after it are blank"},
     [] { return eepromModel(sim::eepromHalfWrittenImage()); }},
    {{"hg-ar-lamp",
      "the spectrometer of \"eeprom-model\" looking at a mercury-argon calibration lamp (20000 "
      "counts per ms at the brightest line); its pixels look where its EEPROM wavelength "
      "calibration says, so the lines appear at their published wavelengths, and its EEPROM AIC block "
      "holds the response a standard lamp gives it (4000 counts per ms per uW/(cm^2 nm) times the sensor "
      "response), so the lines show a few uW/(cm^2 nm) and the lamp some tens of lux; a shutter in front "
      "of the lamp closes while GPIO line 1 is an output driven high"},
     mercuryArgonLampModel},
    {{"standard-lamp",
      "one spectrometer, type-1 camera \"LYN-3648\" with serial \"LAMP-2856\", in front of a standard lamp: a "
      "2856 K Planckian radiator of 5 uW/(cm^2 nm) at 560 nm, seen through a response of 150 counts per ms per "
      "uW/(cm^2 nm) times the sensor response (1 at 600 nm), on the default axis of 340 to 1030 nm, with noise; "
      "a shutter in front of the lamp closes while GPIO line 1 is an output driven high"},
     standardLampModel},
    {{"unplug",
      "the spectrometer of \"default\", unplugged 3 s after a host first asks it for frames: every transfer "
      "then fails as on a device that left the bus (LIBUSB_ERROR_NO_DEVICE), and it does not come back"},
     unplugged},
    {{"unplug-replug", "the spectrometer of \"unplug\", plugged in again 3 s after it left the bus"}, unpluggedAndBack},
    {{"stall",
      "the spectrometer of \"default\" whose EP2 stops answering 3 s after a host first asks it for frames: "
      "frame reads time out (LIBUSB_ERROR_TIMEOUT) until the host resets the camera; EP1 still answers"},
     stalled},
    {{"babble",
      "the spectrometer of \"default\" whose EP2 replies, from 3 s after a host first asks it for frames, are "
      "longer than the transfer asked for (LIBUSB_ERROR_OVERFLOW) until the host resets the camera"},
     babbling},
};

}  // namespace

std::vector<ScenarioInfo> scenarioInfo() {
  std::vector<ScenarioInfo> infos;
  for (const Scenario& scenario : kScenarios) infos.push_back(scenario.info);
  return infos;
}

std::vector<std::string> scenarioNames() {
  std::vector<std::string> names;
  for (const ScenarioInfo& info : scenarioInfo()) names.emplace_back(info.name);
  return names;
}

std::optional<Devices> scenarioDevices(std::string_view name) {
  for (const Scenario& scenario : kScenarios)
    if (scenario.info.name == name) return scenario.devices();
  return std::nullopt;
}

}  // namespace kvsim
