// The EEPROM contents of the EEPROM-model scenarios, embedded at build time
// from data/eeprom_*.bin (see data/README.md): each image holds the bytes of
// a 3648-pixel model's EEPROM from kEepromImageAddress on, where its
// calibration blocks lie; everything else stays blank.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kvsim::sim {

inline constexpr std::size_t kEepromImageAddress = 0x4000;

// All four calibration blocks intact.
std::span<const std::uint8_t> eepromModelImage();
// As eepromModelImage, with one bit of the wavelength block's CRC flipped.
std::span<const std::uint8_t> eepromBadCrcImage();
// As eepromModelImage, with the AIC block written only up to its middle page.
std::span<const std::uint8_t> eepromHalfWrittenImage();
// As eepromModelImage, with the absolute irradiance calibration that the
// "hg-ar-lamp" spectrometer has in front of its lamp (kHgArLampResponse).
std::span<const std::uint8_t> eepromHgArLampImage();

}  // namespace kvsim::sim
