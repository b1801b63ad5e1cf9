// CRC-16/CCITT-FALSE, the check sum of the EEPROM calibration blocks and of
// the type-1 camera's firmware image: polynomial 0x1021, initial value 0xFFFF, no reflection, no
// final XOR (the check value of the ASCII digits "123456789" is 0x29B1).
#pragma once

#include <cstdint>
#include <span>

namespace kv {

std::uint16_t Crc16CcittFalse(std::span<const std::uint8_t> Bytes);

} // namespace kv
