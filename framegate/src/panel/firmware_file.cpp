#include "firmware_file.h"

#include <algorithm>

#include "kv_crc16.h"
#include "kv_regular_file.h"
#include "panel_texts.h"

namespace framegate::panel {
namespace {

constexpr std::size_t kCrcAt = 6;
constexpr std::size_t kLengthAt = 8;
constexpr std::size_t kMagicAt = 14;
constexpr std::size_t kVersionAt = 22;
constexpr std::uint32_t kMagic = 0x0F5AA587;

std::size_t largestFile(FirmwareKind kind) {
  return kind == FirmwareKind::Bootloader ? kBinSkippedBytes + kLargestFlashImage : kLargestEepromImage;
}

FirmwareFile refused(std::string_view message) {
  FirmwareFile file;
  file.verdict = FirmwareFile::Verdict::Refused;
  file.message = message;
  return file;
}

void putBe16(std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t value) {
  bytes[at] = static_cast<std::uint8_t>(value >> 8);
  bytes[at + 1] = static_cast<std::uint8_t>(value);
}

FirmwareFile parseFlashImage(std::span<const std::uint8_t> file) {
  if (file.size() < kBinSkippedBytes + kSmallestFlashImage) return refused(texts::kInvalidFileFormat);
  const auto image = file.subspan(kBinSkippedBytes);
  const std::uint32_t magic = std::uint32_t{image[kMagicAt]} | std::uint32_t{image[kMagicAt + 1]} << 8 |
                              std::uint32_t{image[kMagicAt + 2]} << 16 | std::uint32_t{image[kMagicAt + 3]} << 24;
  if (magic != kMagic) return refused(texts::kInvalidFileFormat);
  if (image.size() > kLargestFlashImage) return refused(texts::kFileTooLarge);

  FirmwareFile accepted;
  accepted.verdict = FirmwareFile::Verdict::Accepted;
  accepted.image.assign(image.begin(), image.end());
  putBe16(accepted.image, kLengthAt, image.size() - 8);
  putBe16(accepted.image, kCrcAt,
          kv::Crc16CcittFalse(std::span<const std::uint8_t>(accepted.image).subspan(kLengthAt)));
  accepted.version = std::to_string(image[kVersionAt]) + "." + std::to_string(image[kVersionAt + 1]) + "." +
                     std::to_string(image[kVersionAt + 2]);
  return accepted;
}

FirmwareFile parseEepromImage(std::span<const std::uint8_t> file) {
  if (file.empty()) return refused(texts::kInvalidFileFormat);
  if (file.size() > kLargestEepromImage) return refused(texts::kFileTooLarge);
  FirmwareFile accepted;
  accepted.verdict = FirmwareFile::Verdict::Accepted;
  accepted.image.assign(file.begin(), file.end());
  return accepted;
}

}  // namespace

FirmwareFile parseFirmware(FirmwareKind kind, std::span<const std::uint8_t> file) {
  return kind == FirmwareKind::Bootloader ? parseFlashImage(file) : parseEepromImage(file);
}

FirmwareFile readFirmwareFile(FirmwareKind kind, const std::filesystem::path& path) {
  try {
    kv::RegularFile file(path);
    // One byte more than an image can take is enough to refuse it as too large.
    std::vector<std::uint8_t> bytes(largestFile(kind) + 1);
    bytes.resize(file.Read(std::as_writable_bytes(std::span(bytes))));
    return parseFirmware(kind, bytes);
  } catch (const kv::IoError&) {
    return {};
  }
}

}  // namespace framegate::panel
