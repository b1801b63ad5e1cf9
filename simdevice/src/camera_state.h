// The state of one simulated camera, shared by its model and the opcode handlers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frame_stream.h"
#include "sim_camera.h"

namespace kvsim::sim {

inline constexpr std::size_t kEepromSize = 0x10000;
// 256 pages of 512 bytes: every page number a one-byte erase command can name.
inline constexpr std::size_t kFlashPageSize = 512;
inline constexpr std::size_t kFlashSize = 256 * kFlashPageSize;
// The type-1 bootloader occupies flash pages 0..7; the application image
// starts behind it.
inline constexpr std::size_t kApplicationStart = 0x1000;
// Types 2..6 keep their firmware in the EEPROM: a header, then the image.
inline constexpr std::size_t kEepromFirmwareHeader = 0x4000;
inline constexpr std::size_t kEepromFirmwareImage = 0x4080;

struct CameraState {
  CameraSetup setup;
  std::vector<std::string> violations;

  // What the EP1 setting commands left behind (CameraSettings, sim_camera.h);
  // the frame side reads it to build frames.
  CameraSettings settings;
  // The copy that 0x24 keeps in the camera, and how often each kind was asked for.
  CameraSettings stored;
  StoreCounts stores;
  // 0x3B received so far; the frame side counts those it has served.
  std::uint32_t softTriggers = 0;
  std::uint8_t gpioInputs = 0;  // what 0x41 reports; set by the scene

  std::vector<std::uint8_t> eeprom = std::vector<std::uint8_t>(kEepromSize, 0xFF);
  std::vector<std::uint8_t> flash = std::vector<std::uint8_t>(kFlashSize, 0xFF);
  bool flashProtected = false;  // 0x27; erase and program are ignored while set
  // Type 1: the bootloader runs instead of the application (0x51 [0x01]);
  // only then does the flash take erase and program commands.
  bool inBootloader = false;
  // EEPROM cells that acknowledge writes but keep what they held.
  std::size_t wornFrom = 0, wornCount = 0;

  // Exposures, the frames waiting for the host, the light model (ep2_frames.cpp).
  FrameStream frames;

  void violation(std::string text) { violations.push_back(std::move(text)); }
};

}  // namespace kvsim::sim
