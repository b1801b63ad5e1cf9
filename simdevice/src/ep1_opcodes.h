// The EP1 command opcodes the simulated camera understands, kept apart from the
// engine's own list so that one mistake cannot pass on both sides.
#pragma once

#include <cstdint>

namespace kvsim::sim::op {

inline constexpr std::uint8_t FirmwareVersion = 0x01;   // [field] -> 5-byte reply
inline constexpr std::uint8_t FlashErase = 0x10;        // [page]
inline constexpr std::uint8_t FlashWrite = 0x11;        // [address BE16, 32 bytes]
inline constexpr std::uint8_t WriteIdentity = 0x20;     // [0x01, module 13, 0, serial 13, 0, user 13, 0]
inline constexpr std::uint8_t ReadIdentity = 0x21;      // [0x00] -> 45-byte reply
inline constexpr std::uint8_t ReadSensorTiming = 0x23;  // [0x00] -> 19-byte reply
inline constexpr std::uint8_t StoreConfig = 0x24;       // [0x00 or 0x01]
inline constexpr std::uint8_t EepromWrite = 0x25;       // [address BE16, data] -> 3-byte reply
inline constexpr std::uint8_t EepromRead = 0x26;        // [address BE16, count] -> count + 2 bytes
inline constexpr std::uint8_t FlashProtect = 0x27;      // [0x00 allowed, 0x01 protected]
inline constexpr std::uint8_t WorkMode = 0x30;          // [0x00 continuous, 0x01 trigger]
inline constexpr std::uint8_t ExposureTime = 0x31;      // [BE16 steps]
inline constexpr std::uint8_t ReadyCount = 0x33;        // [0x00] -> 3-byte reply (type 5: 4 bytes)
inline constexpr std::uint8_t FrameRequest = 0x34;      // [count] (type 5: [BE16 count]) -> frames on EP2
inline constexpr std::uint8_t BitMode = 0x38;           // [8 or 16]
inline constexpr std::uint8_t Gains = 0x39;             // [red, green, blue]
inline constexpr std::uint8_t FrameTime = 0x3A;         // [BE16 tens of us]
inline constexpr std::uint8_t SoftTrigger = 0x3B;       // [0x01]
inline constexpr std::uint8_t BurstCount = 0x3C;        // [BE16 count]
inline constexpr std::uint8_t BurstFrameTime = 0x3D;    // [BE16 hundreds of us]
inline constexpr std::uint8_t GpioWrite = 0x40;         // [0x03, directions] or [0x01, outputs]
inline constexpr std::uint8_t GpioRead = 0x41;          // [0x00] -> 3-byte reply
inline constexpr std::uint8_t HardwareReset = 0x50;     // [0x01 whole camera, 0x00 not]
inline constexpr std::uint8_t SoftwareReset = 0x51;     // [0x01 stay in the bootloader, 0x00 not]
inline constexpr std::uint8_t CalVoltage = 0x60;        // [BE16 value]
inline constexpr std::uint8_t StartCalibration = 0x61;  // [0x00]
inline constexpr std::uint8_t ReadCalVoltage = 0x62;    // [0x00] -> 4-byte reply
inline constexpr std::uint8_t CalVoltage2 = 0x63;       // [BE16 value]
inline constexpr std::uint8_t SensorTimingShp = 0x64;   // [shp, shd, dout]
inline constexpr std::uint8_t SensorTimingRg = 0x65;    // [rg, h1, h3]

}  // namespace kvsim::sim::op
