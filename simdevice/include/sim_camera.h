// The simulated camera module and the built-in bus scenarios.
//
// CameraModel is the device side of one spectrometer's camera board: it answers
// the EP1 commands that the host sends through the simulated bus and sends its
// frames on EP2. Tests and tools set up the scene here (identity, firmware
// versions, reply faults, the light on the sensor) and
// read what the camera saw; the host side reaches the camera only through the
// bus, exactly as it would reach a real one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kvsim.h"
#include "sim_frames.h"
#include "sim_light.h"

namespace kvsim {

// One 14-byte identity field (module, serial or user number) as the camera stores it.
using IdentityField = std::array<std::uint8_t, 14>;

enum class Padding { Nul, Blank };

// The text, cut to 14 bytes, padded with NULs or blanks.
KVSIM_API IdentityField identityField(std::string_view text, Padding padding = Padding::Nul);

// The three numbers that a firmware-version reply carries in its bytes 2, 3 and 4.
struct FirmwareVersion {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
  std::uint8_t build = 0;
};

// Which firmware the version query (opcode 0x01) asks for.
enum class FirmwareField : std::uint8_t { UsbController = 1, Application = 2, Bootloader = 3 };

// What a camera is when it is plugged in.
struct CameraSetup {
  // The camera type 0..6 that the engine decides from the module number; it
  // selects the frame layout and the command set of the camera.
  int cameraType = 1;
  IdentityField moduleNo{};
  IdentityField serialNo{};
  IdentityField userNo{};
  // Indexed by FirmwareField - 1: what the running firmware reports. A type-1
  // camera's flash holds an application image of the application version;
  // once the bootloader starts an image, the image's version is reported.
  std::array<FirmwareVersion, 3> firmware{{{2, 1, 0}, {3, 2, 7}, {1, 0, 3}}};
  // What a calibration run (0x61) of a type-1 camera measures.
  std::uint16_t calibrationVoltage = 2500;
};

// The camera's settings as the EP1 setting commands leave them.
struct CameraSettings {
  std::uint16_t exposureSteps = 0;      // 0x31, in steps of exposureStepUs(); frames report it
  std::uint8_t workMode = 0;            // 0x30: 0 continuous, 1 external trigger
  std::uint8_t bitMode = 8;             // 0x38: bits per pixel on EP2, 8 or 16
  std::array<std::uint8_t, 3> gains{};  // 0x39: red, green, blue
  std::uint32_t frameTimeUs = 0;        // 0x3A (type 5)
  std::uint16_t burstCount = 1;         // 0x3C: frames per trigger
  std::uint32_t burstFrameTimeUs = 0;   // 0x3D: spacing of a burst's frames
  std::uint8_t gpioConfig = 0xFF;       // 0x40 [0x03, ...]: pin directions
  std::uint8_t gpioOutput = 0;          // 0x40 [0x01, ...]: output pins
  std::uint8_t shp = 0;                 // sensor timing phases (type 5): 0x64 sets SHP, SHD
  std::uint8_t shd = 0;                 // and DOUT, 0x65 RG, H1 and H3; 0x23 reports SHP and SHD
  std::uint8_t dout = 0;
  std::uint8_t rg = 0;
  std::uint8_t h1 = 0;
  std::uint8_t h3 = 0;
  std::uint16_t calVoltage = 0;   // 0x60 (types 1, 2, 4); a calibration (0x61) measures it
  std::uint16_t calVoltage2 = 0;  // 0x63 (type 4)

  friend bool operator==(const CameraSettings&, const CameraSettings&) = default;
};

// The exposure step of a camera type in microseconds: 10 for types 4..6, else 100.
KVSIM_API int exposureStepUs(int cameraType);
// What a camera of this type holds when it powers up: 1 ms exposure, gains
// 1 (6 for type 5, 14 for type 6), 16 bits where the type knows nothing else.
KVSIM_API CameraSettings powerOnSettings(int cameraType);

// How often the camera was told to store its configuration (0x24), per kind.
struct StoreCounts {
  std::size_t config = 0;  // [0x00]
  std::size_t data = 0;    // [0x01]

  friend bool operator==(const StoreCounts&, const StoreCounts&) = default;
};

// How the camera spoils the replies to one opcode, for failure tests.
enum class ReplyFault {
  None,
  Silent,   // the command is taken but no reply is sent
  Short,    // only the first half of the reply is sent
  Refused,  // status byte 0 says failure and the bytes after the header are zero
};

// Everything about the light that a camera sees, set at once.
struct LightSetup {
  Scene scene;
  WavelengthAxis axis;
  SensorModel sensor;
  bool noise = true;
  // A shutter in the light path wired to GPIO line 1..4 (0: none), as on a
  // bench: closed while that line is an output driven high, when the sensor
  // sees the dark scene; opened again, the scene in front of it.
  int shutterLine = 0;
};

class KVSIM_API CameraModel final : public DeviceModel {
 public:
  explicit CameraModel(CameraSetup setup);
  ~CameraModel() override;
  CameraModel(const CameraModel&) = delete;
  CameraModel& operator=(const CameraModel&) = delete;

  void onEp1Out(DevicePort& port, std::span<const std::uint8_t> data) override;

  // Scene control; safe from any thread while the bus runs.
  CameraSetup setup() const;
  void setIdentity(const IdentityField& moduleNo, const IdentityField& serialNo, const IdentityField& userNo = {});
  void setFirmware(FirmwareField field, FirmwareVersion version);
  void setReplyFault(std::uint8_t opcode, ReplyFault fault);

  // The settings as the commands left them, and as the last 0x24 stored them.
  CameraSettings settings() const;
  CameraSettings storedSettings() const;
  StoreCounts stores() const;
  // Software triggers (0x3B) received.
  std::uint32_t softTriggers() const;
  // The input pins that a GPIO read (0x41) reports.
  void setGpioInputs(std::uint8_t inputs);
  // The 64 KiB EEPROM and the type-1 bootloader's flash; reads past the end are cut.
  std::vector<std::uint8_t> eeprom(std::size_t address, std::size_t count) const;
  void setEeprom(std::size_t address, std::span<const std::uint8_t> bytes);
  std::vector<std::uint8_t> flash(std::size_t address, std::size_t count) const;
  bool flashProtected() const;
  // Type 1: whether the bootloader runs instead of the application.
  bool inBootloader() const;
  // Types 2..6: the firmware image that the EEPROM's firmware header names
  // (0x66 0x88 and the length at 0x4000, the image from 0x4080); nothing when
  // the header is not valid. A camera of these types comes with one.
  std::optional<std::vector<std::uint8_t>> eepromFirmware() const;
  // Keeps the EEPROM, the flash and the identity in `file` across power
  // cycles, as a real camera keeps them: takes what the file holds (a type-1
  // camera then starts the application image of its flash), and from now on
  // writes the file whole at every change. Returns "" when the file was taken
  // or does not exist yet; otherwise the file name and why it was refused
  // (also said on stderr), and the camera keeps its factory image.
  std::string keepStateIn(const std::filesystem::path& file);
  // From now on the EEPROM cells [address, address + count) acknowledge
  // writes but keep what they held, as worn-out cells do.
  void wearOutEeprom(std::size_t address, std::size_t count);
  // For tests that cut the power during an EEPROM write: `observer` is
  // called with the address of every EEPROM write (0x25) before the camera
  // carries it out, once its kept state (keepStateIn) holds every write
  // before that one. It runs with the camera locked and must not call the
  // camera; a test ends the process there, or lets the write go on by
  // returning. An empty function ends the observing.
  void observeEepromWrites(std::function<void(std::size_t address)> observer);

  // The light model (sim_light.h). Frames sent from then on show a change;
  // each setter throws std::invalid_argument and changes nothing for a bad value.
  void setScene(Scene scene);
  // The light changes at bus time `at` (e.g. bus().now()), as a lamp switched
  // in front of the camera: frames exposed before keep the old scene, one
  // exposed across `at` sees both for their share of its exposure.
  void setScene(Scene scene, Clock::time_point at);
  // Strictly rising over the sensor's pixels.
  void setWavelengthAxis(const WavelengthAxis& axis);
  WavelengthAxis wavelengthAxis() const;
  // Pixels behind the camera's frames (for type 6 without its four samples).
  int sensorPixels() const;
  void setSensor(const SensorModel& sensor);
  SensorModel sensor() const;
  // Noise comes from a generator with this seed; off, every value is exact.
  void setNoiseSeed(std::uint64_t seed);
  void setNoise(bool on);
  // Axis, sensor, scene, noise and shutter together; nothing changes when one is refused.
  void setLight(LightSetup light);
  // Whether the shutter (LightSetup::shutterLine) is closed now.
  bool shutterClosed() const;
  // The external trigger input, fired at bus time `at`; in trigger mode each
  // trigger exposes a burst of frames.
  void trigger(Clock::time_point at);
  // The next EP2 batch starts with this many stray bytes, as after a transfer
  // cut short: it and the batches after it are out of step with the frames.
  void misalignNextBatch(std::size_t bytes);
  // The frames of the last EP2 batch, as the camera put them in.
  std::vector<FrameContent> lastBatch() const;

  // Every command the camera could not take as sent (wrong length byte,
  // unknown opcode, value out of range), in arrival order. A correct host
  // leaves this empty.
  std::vector<std::string> violations() const;
  void clearViolations();
  // Commands received per opcode, taken or not.
  std::size_t commandsReceived(std::uint8_t opcode) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// One device of a scenario: what the bus lists and the camera behind it.
struct ScenarioDevice {
  DeviceDesc desc;
  CameraSetup camera;
  // What the camera's EEPROM holds from eepromAddress on (static data that
  // outlives the scenario); the rest of the EEPROM is blank (0xFF).
  std::size_t eepromAddress = 0;
  std::span<const std::uint8_t> eeprom;
  std::optional<LightSetup> light;
  // What happens to the device by itself once a host grabs (Bus::schedule).
  std::vector<TimedEvent> events;
};

struct ScenarioInfo {
  std::string_view name;
  std::string_view description;
};

// Every built-in scenario, in the order the user documentation lists them.
KVSIM_API std::vector<ScenarioInfo> scenarioInfo();

// The devices of a built-in scenario in bus order; nothing for an unknown name.
// loadScenario (kvsim.h) adds them to the end of a bus, each with its CameraModel.
KVSIM_API std::optional<std::vector<ScenarioDevice>> scenarioDevices(std::string_view name);

// The camera model of bus device `index`, or null when it has none.
KVSIM_API std::shared_ptr<CameraModel> cameraAt(const Bus& bus, std::size_t index);

}  // namespace kvsim
