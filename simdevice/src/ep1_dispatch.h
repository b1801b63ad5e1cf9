// EP1 command dispatch of the simulated camera: one handler per opcode, found in a table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "camera_state.h"

namespace kvsim::sim {

using Reply = std::vector<std::uint8_t>;

struct Ep1Handler {
  std::uint8_t opcode;
  const char* name;
  std::uint8_t dataLength;  // the length byte the command must carry
  // Gets the bytes after the length byte; returns the EP1 IN reply, empty for none.
  Reply (*handle)(CameraState& state, DevicePort& port, std::span<const std::uint8_t> data);
  // For a command of variable length, the largest length byte; dataLength is then the least.
  std::uint8_t maxDataLength = 0;
};

// What the camera puts in the header bytes of most replies is not known; a
// distinctive value makes a host that parses from the wrong offset fail loudly.
inline constexpr std::uint8_t kHeaderMark = 0xA5;

// A reply of `size` zero bytes whose first byte is the opcode and whose next
// headerBytes - 1 bytes are the mark.
Reply replyWithHeader(std::uint8_t opcode, std::size_t size, std::size_t headerBytes);
// "0x2A", for violation texts.
std::string hex(unsigned value);

// The handler of an opcode, or null for one the camera does not know.
const Ep1Handler* findEp1Handler(std::uint8_t opcode);

// Takes one EP1 OUT transfer [opcode, n, d0 .. d(n-1)]. A transfer that breaks
// the framing or names an unknown opcode is recorded as a violation and ignored,
// as the camera's firmware would ignore it.
Reply dispatchEp1(CameraState& state, DevicePort& port, std::span<const std::uint8_t> transfer);

}  // namespace kvsim::sim
