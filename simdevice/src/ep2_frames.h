// The camera's answers to the frame commands: the ready query, the frame
// request that sends frames on EP2, and the hardware reset that drops them.
// The dispatch table (ep1_dispatch.cpp) names them per opcode.
#pragma once

#include <span>

#include "ep1_dispatch.h"

namespace kvsim::sim {

Reply readyCount(CameraState& state, DevicePort& port, std::span<const std::uint8_t> data);
Reply frameRequest(CameraState& state, DevicePort& port, std::span<const std::uint8_t> data);
Reply hardwareReset(CameraState& state, DevicePort& port, std::span<const std::uint8_t> data);

}  // namespace kvsim::sim
