// The bytes of the spectrometer's four general-purpose I/O lines: line n
// (1..4) is bit n - 1 of each. In the direction byte a cleared bit makes the
// line an output and bits 4..7 stay set; in the output byte a set bit drives
// the line high; the input byte reports the lines' levels.
#pragma once

#include <array>
#include <cstdint>

namespace lumeris {

inline constexpr int GPIOLineCount = 4;
using TGPIOLines = std::array<bool, GPIOLineCount>; // index n - 1 for line n

// All lines inputs (255), less the bit of each line marked as output.
constexpr std::uint8_t GPIODirectionByte(const TGPIOLines &Outputs) {
    std::uint8_t byte = 0xFF;
    for (int i = 0; i < GPIOLineCount; ++i)
        if (Outputs[i]) byte = static_cast<std::uint8_t>(byte & ~(1u << i));
    return byte;
}

// The bit of each line that is an output and set high.
constexpr std::uint8_t GPIOOutputByte(const TGPIOLines &Outputs, const TGPIOLines &High) {
    std::uint8_t byte = 0;
    for (int i = 0; i < GPIOLineCount; ++i)
        if (Outputs[i] && High[i]) byte = static_cast<std::uint8_t>(byte | (1u << i));
    return byte;
}

// The level of each line as an input byte reports it.
constexpr TGPIOLines GPIOInputLines(std::uint8_t Inputs) {
    TGPIOLines lines{};
    for (int i = 0; i < GPIOLineCount; ++i) lines[i] = (Inputs >> i) & 1u;
    return lines;
}

} // namespace lumeris
