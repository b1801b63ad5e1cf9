// The opcodes of the camera's EP1 command protocol. A command is
// [opcode, n, d0 .. d(n-1)]; 16-bit values travel most significant byte first.
#pragma once

#include <cstdint>

namespace framegate {

enum class Opcode : std::uint8_t {
  FirmwareVersion = 0x01,        // [field] -> 5 bytes, version in bytes 2..4
  FlashErasePage = 0x10,         // [page]
  FlashWrite = 0x11,             // [address BE16, 32 bytes]
  WriteIdentity = 0x20,          // [0x01, module 13, 0, serial 13, 0, user 13, 0]
  ReadIdentity = 0x21,           // [0x00] -> 45 bytes: module 3..16, serial 17..30, user 31..44
  ReadSensorTiming = 0x23,       // [0x00] -> 19 bytes
  StoreConfig = 0x24,            // [0x01] or [0x00]
  EepromWrite = 0x25,            // [address BE16, data] -> 3 bytes
  EepromRead = 0x26,             // [address BE16, count] -> count + 2 bytes
  FlashProtect = 0x27,           // [0x00 allowed, 0x01 protected]
  WorkMode = 0x30,               // [0x00 continuous, 0x01 external trigger]
  ExposureTime = 0x31,           // [BE16 exposure / step]
  ReadyCount = 0x33,             // [0x00] -> 3 bytes (type 5: 4 bytes)
  FrameRequest = 0x34,           // [count] (type 5: [BE16 count]); sent by bulkport
  BitMode = 0x38,                // [8 or 16]
  Gains = 0x39,                  // [red, green, blue]
  FrameTime = 0x3A,              // [BE16 frame time / 10]
  SoftTrigger = 0x3B,            // [0x01]
  TriggerBurstCount = 0x3C,      // [BE16 count]
  TriggerBurstFrameTime = 0x3D,  // [BE16 time / 100]
  GpioWrite = 0x40,              // [0x03, configuration] or [0x01, outputs]
  GpioRead = 0x41,               // [0x00] -> 3 bytes, inputs in byte 2
  HardwareReset = 0x50,          // [0x01 whole camera]
  SoftwareReset = 0x51,          // [0x01 stay in the bootloader]
  CalVoltage = 0x60,             // [BE16 value]
  StartCalibration = 0x61,       // [0x00]
  ReadCalVoltage = 0x62,         // [0x00] -> 4 bytes
  CalVoltage2 = 0x63,            // [BE16 value]
  SensorTimingShp = 0x64,        // [shp, shd, dout]
  SensorTimingRg = 0x65,         // [rg, h1, h3]
};

}  // namespace framegate
