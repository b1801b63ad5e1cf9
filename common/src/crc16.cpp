#include "kv_crc16.h"

#include <array>

namespace kv {

namespace {

constexpr std::uint16_t Polynomial = 0x1021;

constexpr std::array<std::uint16_t, 256> MakeTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        auto crc = static_cast<std::uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ Polynomial : crc << 1);
        table[byte] = crc;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> Table = MakeTable();

} // namespace

std::uint16_t Crc16CcittFalse(std::span<const std::uint8_t> Bytes) {
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t b : Bytes)
        crc = static_cast<std::uint16_t>((crc << 8) ^ Table[(crc >> 8) ^ b]);
    return crc;
}

} // namespace kv
