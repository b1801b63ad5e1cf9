// The simulated camera module and the built-in bus scenarios.
//
// CameraModel is the device side of one spectrometer's camera board: it answers
// the EP1 commands that the host sends through the simulated bus. Tests and
// tools set up the scene here (identity, firmware versions, reply faults) and
// read what the camera saw; the host side reaches the camera only through the
// bus, exactly as it would reach a real one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kvsim.h"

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
  // Indexed by FirmwareField - 1.
  std::array<FirmwareVersion, 3> firmware{{{2, 1, 0}, {3, 2, 7}, {1, 0, 3}}};
};

// How the camera spoils the replies to one opcode, for failure tests.
enum class ReplyFault {
  None,
  Silent,  // the command is taken but no reply is sent
  Short,   // only the first half of the reply is sent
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
  void setIdentity(const IdentityField& moduleNo, const IdentityField& serialNo,
                   const IdentityField& userNo = {});
  void setFirmware(FirmwareField field, FirmwareVersion version);
  void setReplyFault(std::uint8_t opcode, ReplyFault fault);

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
