// Firmware files of the factory panel, checked before anything is sent.
//
// A type-1 camera takes a ".bin" file through its bootloader: 4096 bytes that
// are skipped, then the image, which lands in flash from 0x1000 on. Fields of
// the image: 6 CRC-16/CCITT-FALSE of bytes 8 .. L-1 (BE16) and 8 the length
// L - 8 (BE16), both written before sending; 14 the magic 0x0F5AA587 (LE32);
// 22, 23, 24 the version numbers. Flash addresses are 16 bits, so an image
// longer than 0xF000 bytes would wrap onto the bootloader at 0x0000.
//
// Other cameras take an ".ldr" file, sent whole into the EEPROM from 0x4080
// on, behind a header at 0x4000; an image longer than 0xBF80 bytes would wrap
// onto the EEPROM's start. The format has no magic and no check sum; the
// download verifies each block by reading it back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace framegate::panel {

enum class FirmwareKind {
  Bootloader,  // type 1: ".bin" into flash
  Eeprom,      // the other types: ".ldr" into the EEPROM
};

inline FirmwareKind firmwareKindOf(int cameraType) {
  return cameraType == 1 ? FirmwareKind::Bootloader : FirmwareKind::Eeprom;
}

inline constexpr std::size_t kBinSkippedBytes = 4096;
inline constexpr std::size_t kLargestFlashImage = 0xF000;
inline constexpr std::size_t kSmallestFlashImage = 25;  // magic and version inside
inline constexpr std::size_t kLargestEepromImage = 0xBF80;

struct FirmwareFile {
  enum class Verdict {
    Accepted,
    CannotOpen,  // not opened for reading
    Refused,     // opened, but not to be sent: `message` says why
  };
  Verdict verdict = Verdict::CannotOpen;
  std::string message;
  // Accepted: the image as it is to be sent, a type-1 image with its length
  // and CRC written in.
  std::vector<std::uint8_t> image;
  // Accepted type-1 image: bytes 22, 23 and 24 in decimal, joined by ".".
  std::string version;

  bool accepted() const { return verdict == Verdict::Accepted; }
};

// Checks a whole file's bytes. Nothing outside `file` is read.
FirmwareFile parseFirmware(FirmwareKind kind, std::span<const std::uint8_t> file);

// Reads and checks a file, reading no more than the largest acceptable file
// and one byte.
FirmwareFile readFirmwareFile(FirmwareKind kind, const std::filesystem::path& path);

}  // namespace framegate::panel
