// What a simulated camera keeps across power cycles, as a real one keeps it:
// its EEPROM, its flash and its identity. With a state folder (KVUSB_SIM_STATE)
// each camera keeps them in a file of its own, written whole to a temporary
// file and renamed into place at every change, and starts from it.
//
// The file is little-endian binary:
//   0  "KVSIMCAM"                          8 bytes
//   8  format version (1)                  u16
//  10  camera type 0..6                    u8
//  11  zero                                u8
//  12  module, serial and user number      3 x 14 bytes
//  54  EEPROM length n                     u32, then n bytes
//      flash length m                      u32, then m bytes
//      CRC-16/CCITT-FALSE of all before    u16
// A file is taken only when every field is sound and the lengths are those
// of the camera; anything else is refused with the reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "sim_camera.h"

namespace kvsim::sim {

struct KeptState {
  int cameraType = 0;
  IdentityField moduleNo{};
  IdentityField serialNo{};
  IdentityField userNo{};
  std::vector<std::uint8_t> eeprom;
  std::vector<std::uint8_t> flash;

  friend bool operator==(const KeptState&, const KeptState&) = default;
};

std::vector<std::uint8_t> encodeState(const KeptState& state);

// The state in `bytes` for a camera of this type and these memory sizes, or
// why the bytes are not such a state.
std::variant<KeptState, std::string> decodeState(std::span<const std::uint8_t> bytes, int cameraType,
                                                 std::size_t eepromSize, std::size_t flashSize);

// Writes the file whole through a temporary file in its folder (created when
// missing); "" or why it failed, the old file then left as it was.
std::string writeStateFile(const std::filesystem::path& file, const KeptState& state);

// What readStateFile found.
struct StateFileRead {
  bool present = false;                                        // false: no such file, a first start
  std::variant<KeptState, std::string> state = std::string();  // the state or why it is refused
};

StateFileRead readStateFile(const std::filesystem::path& file, int cameraType, std::size_t eepromSize,
                            std::size_t flashSize);

}  // namespace kvsim::sim
