// The EP1 command opcodes the simulated camera understands, kept apart from the
// engine's own list so that one mistake cannot pass on both sides.
#pragma once

#include <cstdint>

namespace kvsim::sim::op {

inline constexpr std::uint8_t FirmwareVersion = 0x01;  // [field] -> 5-byte reply
inline constexpr std::uint8_t ReadIdentity = 0x21;     // [0x00] -> 45-byte reply

}  // namespace kvsim::sim::op
