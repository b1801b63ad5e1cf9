// The camera's answers to the setting, identity, EEPROM and GPIO commands; the
// dispatch table (ep1_dispatch.cpp) names them per opcode. Each gets the bytes
// after the length byte, already checked against the table's length.
#pragma once

#include <span>

#include "ep1_service.h"

namespace kvsim::sim {

Reply writeIdentity(CameraState& state, DevicePort& port, Data data);
Reply readSensorTiming(CameraState& state, DevicePort& port, Data data);
Reply storeConfig(CameraState& state, DevicePort& port, Data data);
Reply eepromWrite(CameraState& state, DevicePort& port, Data data);
Reply eepromRead(CameraState& state, DevicePort& port, Data data);
Reply flashProtect(CameraState& state, DevicePort& port, Data data);
Reply workMode(CameraState& state, DevicePort& port, Data data);
Reply exposureTime(CameraState& state, DevicePort& port, Data data);
Reply bitMode(CameraState& state, DevicePort& port, Data data);
Reply gains(CameraState& state, DevicePort& port, Data data);
Reply frameTime(CameraState& state, DevicePort& port, Data data);
Reply softTrigger(CameraState& state, DevicePort& port, Data data);
Reply burstCount(CameraState& state, DevicePort& port, Data data);
Reply burstFrameTime(CameraState& state, DevicePort& port, Data data);
Reply gpioWrite(CameraState& state, DevicePort& port, Data data);
Reply gpioRead(CameraState& state, DevicePort& port, Data data);

}  // namespace kvsim::sim
