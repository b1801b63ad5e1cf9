// The EEPROM images of the simulated EEPROM-model scenarios, built here from
// the calibration of eeprom_model_calibration.h and kept in the simulator as
// simdevice/data/eeprom_*.bin: the bytes from EepromImageAddress to the end
// of the AIC block, blank (0xFF) between the blocks.
#pragma once

#include "eeprom_blocks.h"

#include <string_view>

namespace quellan::test {

inline constexpr std::uint32_t EepromImageAddress = WavelengthBlock.Address;
inline constexpr std::size_t EepromImageSize =
    AicBlock.Address + AicBlock.Size() - EepromImageAddress;
// The day the blocks were built, 2026-03-14.
inline constexpr BlockDate EepromImageDate{20, 3, 14};

// Every block intact.
BlockImage EepromModelImage();
// The wavelength block's CRC with one bit flipped.
BlockImage EepromBadCrcImage();
// The AIC block written up to its middle page; the pages after it blank.
BlockImage EepromHalfWrittenImage();
// The "hg-ar-lamp" spectrometer: the AIC block of PhysicalAic(0).
BlockImage EepromHgArLampImage();

// Where the simulator keeps the images.
struct EepromFixture {
    std::string_view File; // in simdevice/data
    BlockImage (*Build)();
};
inline constexpr EepromFixture EepromFixtures[] = {
    {"eeprom_model.bin", EepromModelImage},
    {"eeprom_bad_crc.bin", EepromBadCrcImage},
    {"eeprom_half_written.bin", EepromHalfWrittenImage},
    {"eeprom_hg_ar_lamp.bin", EepromHgArLampImage},
};

} // namespace quellan::test
