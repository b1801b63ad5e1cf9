// EP1 command dispatch of the simulated camera: one handler per opcode, found in a table.
#pragma once

#include <cstdint>
#include <span>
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
};

// The handler of an opcode, or null for one the camera does not know.
const Ep1Handler* findEp1Handler(std::uint8_t opcode);

// Takes one EP1 OUT transfer [opcode, n, d0 .. d(n-1)]. A transfer that breaks
// the framing or names an unknown opcode is recorded as a violation and ignored,
// as the camera's firmware would ignore it.
Reply dispatchEp1(CameraState& state, DevicePort& port, std::span<const std::uint8_t> transfer);

}  // namespace kvsim::sim
