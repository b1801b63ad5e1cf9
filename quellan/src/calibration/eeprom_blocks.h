// Calibration blocks in a device's EEPROM: wavelength at 0x4000, ETC at
// 0x4100, RRC at 0x4200 and AIC at 0x5F00, each a whole number of 32-byte
// pages. A block holds its values, then a little-endian magic number, zeros,
// the date it was built (year - 2006, month, day), the version byte 111 and,
// in its last two bytes, the CRC-16/CCITT-FALSE of everything before them,
// little-endian. Reals are decimal64 images (most significant byte first);
// RRC values are unsigned 16-bit integers holding the coefficient x 1000.
//
// Blocks are built and parsed as byte images, and moved through a page
// interface that the device manager implements for one device.
#pragma once

#include "calibration.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace quellan {

inline constexpr std::size_t EepromPageSize = 32;

// The EEPROM of one device, a page at a time. Addresses are multiples of 32.
// Each call must reach the device this object stands for, never whichever
// device the engine happens to have open.
class EepromPageAccess {
  public:
    virtual ~EepromPageAccess() = default;
    // True when all 32 bytes were transferred.
    virtual bool ReadPage(std::uint32_t Address, std::span<std::uint8_t, EepromPageSize> Page) = 0;
    virtual bool WritePage(std::uint32_t Address,
                           std::span<const std::uint8_t, EepromPageSize> Page) = 0;
};

struct EepromBlockLayout {
    const char *Name;
    std::uint32_t Address;
    std::uint32_t Pages;
    std::uint16_t Magic;
    std::size_t MagicOffset; // the values lie before it
    constexpr std::size_t Size() const { return Pages * EepromPageSize; }
};

inline constexpr EepromBlockLayout WavelengthBlock{"wavelength", 0x4000, 3, 0x5566, 64};
inline constexpr EepromBlockLayout EtcBlock{"ETC", 0x4100, 6, 0x8899, 160};
inline constexpr EepromBlockLayout RrcBlock{"RRC", 0x4200, 229, 0xAABB, 7296};
inline constexpr EepromBlockLayout AicBlock{"AIC", 0x5F00, 913, 0xCCDD, 29184};

// Pixel slots of the RRC and AIC blocks.
inline constexpr std::size_t EepromBlockPixels = 3648;
// 100 a + 10 b + c for the format version a.b.c (1.1.1).
inline constexpr std::uint8_t EepromBlockVersion = 111;

// Only the 3648-pixel models (sensor type 0) protect the block addresses in
// their EEPROM; on the other types the same addresses hold the firmware
// image, so their blocks are neither written nor read.
bool DeviceCarriesCalibrationBlocks(int DeviceType);

struct BlockDate {
    std::uint8_t YearsSince2006 = 0;
    std::uint8_t Month = 1;
    std::uint8_t Day = 1;
};

// The local date today.
BlockDate TodayBlockDate();

using BlockImage = std::vector<std::uint8_t>;

// A block that cannot be built from a record, or that did not reach the
// device intact.
class EepromBlockError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// ---- Building. Each refuses (EepromBlockError) a record that fails its
// check in calibration.h; slots beyond the record's values hold zero. ----

BlockImage BuildWavelengthBlock(const TWavCalibPara &Para, BlockDate Date);
BlockImage BuildEtcBlock(const TETCCalibPara &Para, BlockDate Date);
// Also refused: more than 3648 pixels, or a coefficient whose value x 1000
// does not round (halves to even) into 0..65535.
BlockImage BuildRrcBlock(const kv::TRRCCalib &Para, std::int32_t PixelCount, BlockDate Date);
BlockImage BuildAicBlock(const kv::TAICCalib &Para, std::int32_t PixelCount, BlockDate Date);

// ---- Parsing. A record is valid only when the image is the block's size,
// its magic number and CRC match, and every value converts and passes the
// record's check; otherwise Problems says why. ----

TWavCalibPara ParseWavelengthBlock(std::span<const std::uint8_t> Image,
                                   std::vector<std::string> &Problems);
TETCCalibPara ParseEtcBlock(std::span<const std::uint8_t> Image,
                            std::vector<std::string> &Problems);
kv::TRRCCalib ParseRrcBlock(std::span<const std::uint8_t> Image, std::int32_t PixelCount,
                            std::vector<std::string> &Problems);
kv::TAICCalib ParseAicBlock(std::span<const std::uint8_t> Image, std::int32_t PixelCount,
                            std::vector<std::string> &Problems);

// ---- Moving blocks. ----

// The block's pages in address order; nothing once a page read fails.
std::optional<BlockImage> ReadEepromBlock(EepromPageAccess &Eeprom,
                                          const EepromBlockLayout &Layout);

// Writes every page in address order, then reads the whole block back and
// compares. Throws EepromBlockError when a page write fails or the device
// does not hold what was written.
void WriteEepromBlock(EepromPageAccess &Eeprom, const EepromBlockLayout &Layout,
                      std::span<const std::uint8_t> Image);

// Read and parse; a page that cannot be read makes the record invalid.
TWavCalibPara LoadWavelengthBlock(EepromPageAccess &Eeprom, std::vector<std::string> &Problems);
TETCCalibPara LoadEtcBlock(EepromPageAccess &Eeprom, std::vector<std::string> &Problems);
kv::TRRCCalib LoadRrcBlock(EepromPageAccess &Eeprom, std::int32_t PixelCount,
                           std::vector<std::string> &Problems);
kv::TAICCalib LoadAicBlock(EepromPageAccess &Eeprom, std::int32_t PixelCount,
                           std::vector<std::string> &Problems);

} // namespace quellan
