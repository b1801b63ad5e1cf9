// CRC-16/CCITT-FALSE against its published check value and its bitwise definition.
#include "kv_crc16.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

std::uint16_t ReferenceCrc(std::span<const std::uint8_t> Data) {
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t byte : Data) {
        crc ^= static_cast<std::uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

TEST(Crc16, CheckValueOfTheNineDigits) {
    const std::string digits = "123456789";
    EXPECT_EQ(
        kv::Crc16CcittFalse({reinterpret_cast<const std::uint8_t *>(digits.data()), digits.size()}),
        0x29B1);
    EXPECT_EQ(kv::Crc16CcittFalse({}), 0xFFFF);
}

TEST(Crc16, AgreesWithTheBitwiseDefinition) {
    std::mt19937 random(7);
    for (std::size_t size : {1u, 31u, 94u, 7326u, 29214u}) {
        std::vector<std::uint8_t> data(size);
        for (auto &b : data) b = static_cast<std::uint8_t>(random());
        EXPECT_EQ(kv::Crc16CcittFalse(data), ReferenceCrc(data)) << size;
    }
}

} // namespace
