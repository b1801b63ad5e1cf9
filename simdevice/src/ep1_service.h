// The camera's answers to the factory and service commands: firmware versions,
// the resets, the type-1 bootloader with its flash, the firmware that types
// 2..6 keep in their EEPROM, calibration voltages and sensor timing phases.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "ep1_dispatch.h"

namespace kvsim::sim {

using Data = std::span<const std::uint8_t>;

Reply firmwareVersion(CameraState& state, DevicePort& port, Data data);
Reply flashErase(CameraState& state, DevicePort& port, Data data);
Reply flashWrite(CameraState& state, DevicePort& port, Data data);
Reply softwareReset(CameraState& state, DevicePort& port, Data data);
Reply calVoltage(CameraState& state, DevicePort& port, Data data);
Reply startCalibration(CameraState& state, DevicePort& port, Data data);
Reply readCalVoltage(CameraState& state, DevicePort& port, Data data);
Reply calVoltage2(CameraState& state, DevicePort& port, Data data);
Reply sensorTimingShp(CameraState& state, DevicePort& port, Data data);
Reply sensorTimingRg(CameraState& state, DevicePort& port, Data data);

// What a camera carries from the factory: a type-1 application image of the
// setup's application version behind the bootloader, or for types 2..6 a
// firmware header and image in the EEPROM.
void installFactoryFirmware(CameraState& state);
// What a camera does when it powers up: a type-1 bootloader starts the
// application image in the flash when it is valid and stays otherwise.
void powerUp(CameraState& state);
// The image behind a valid EEPROM firmware header (types 2..6).
std::optional<std::vector<std::uint8_t>> eepromFirmware(const CameraState& state);

}  // namespace kvsim::sim
