/*
 * Encodes camera commands into byte packets and picks values out of the replies. The encoders end
 * in the Command constructor, which writes opcode, data length and data into a fixed 64-byte
 * buffer; 16-bit arguments mostly pass through be16 first. The decoders check the reply length
 * before reading and return nothing when it is too short. No state is kept between calls, so
 * matching a reply to its command is up to the caller.
 */
#include "ep1_commands.h"

#include <algorithm>
#include <stdexcept>

namespace framegate::ep1 {
namespace {

// With three header bytes and 14-byte fields, the module number starts at byte 3, the serial
// number at 17 and the user number at 31; a full reply has 45 bytes.
constexpr std::size_t kIdentityHeader = 3;
constexpr std::size_t kIdentityField = 14;
constexpr std::int32_t kFrameTimeUnitUs = 10;

std::uint8_t high(unsigned value) { return static_cast<std::uint8_t>(value >> 8); }
std::uint8_t low(unsigned value) { return static_cast<std::uint8_t>(value); }

// Only the low 16 bits of a quotient go out.
Command be16(Opcode opcode, std::int64_t value) {
  // The value wraps modulo 65536 without an error: 70000 becomes 4464 and goes out as 0x11, 0x70.
  const auto word = static_cast<std::uint16_t>(value);
  return Command(opcode, {high(word), low(word)});
}

template <std::size_t N>
void copyField(std::span<const std::uint8_t> reply, std::size_t offset, std::array<char, N>& out) {
  // All or nothing: a field that is cut short leaves the destination as it was, which for a fresh
  // Identity means zeros.
  if (reply.size() < offset + N) return;
  std::copy_n(reply.begin() + static_cast<std::ptrdiff_t>(offset), N, out.begin());
}

}  // namespace

Command::Command(Opcode opcode, std::span<const std::uint8_t> data) {
  // Checked before the copy, since two of the 64 bytes go to opcode and length. The limit of 62
  // also guarantees that the length fits its single byte.
  if (data.size() > bytes_.size() - 2) throw std::length_error("EP1 command data too long");
  bytes_[0] = static_cast<std::uint8_t>(opcode);
  bytes_[1] = static_cast<std::uint8_t>(data.size());
  std::copy(data.begin(), data.end(), bytes_.begin() + 2);
  size_ = data.size() + 2;
}

Command firmwareVersion(FirmwareField field) {
  return Command(Opcode::FirmwareVersion, {static_cast<std::uint8_t>(field)});
}

std::optional<std::int32_t> decodeFirmwareVersion(std::span<const std::uint8_t> reply) {
  if (reply.size() < 5) return std::nullopt;
  // Reply bytes 1, 2, 3 at positions 2..4 give 0x010203; the result stays within 24 bits and is
  // therefore not negative.
  return (std::int32_t{reply[2]} << 16) | (std::int32_t{reply[3]} << 8) | std::int32_t{reply[4]};
}

Command readIdentity() { return Command(Opcode::ReadIdentity, {0x00}); }

std::string identityText(const IdentityText& field) {
  std::string text(field.data(), std::find(field.begin(), field.end(), '\0'));
  // For a blank or empty text find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
  // string is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::optional<Identity> decodeIdentity(std::span<const std::uint8_t> reply) {
  // The minimum is 31 bytes, the end of the serial number. A reply of 31 to 44 bytes is accepted
  // and leaves userNo zero.
  if (reply.size() < kIdentityHeader + 2 * kIdentityField) return std::nullopt;
  Identity identity;
  copyField(reply, kIdentityHeader, identity.moduleNo);
  copyField(reply, kIdentityHeader + kIdentityField, identity.serialNo);
  copyField(reply, kIdentityHeader + 2 * kIdentityField, identity.userNo);
  return identity;
}

Command exposureTime(std::int32_t exposureUs, int exposureStepUs) {
  // The step must not be zero. With a step of 10, an exposure of 105 us goes out as 10.
  return be16(Opcode::ExposureTime, exposureUs / exposureStepUs);
}

std::int32_t exposureSentUs(std::int32_t exposureUs, int exposureStepUs) {
  // Dividing before multiplying does the rounding: 105 us at a step of 10 gives 100. This matches
  // the command as long as the quotient fits 16 bits.
  return exposureUs / exposureStepUs * exposureStepUs;
}

Command frameTime(std::int32_t frameTimeUs) { return be16(Opcode::FrameTime, frameTimeUs / kFrameTimeUnitUs); }

std::int32_t frameTimeSentUs(std::int32_t frameTimeUs) { return frameTimeUs / kFrameTimeUnitUs * kFrameTimeUnitUs; }

Command bitMode(std::uint8_t bits) { return Command(Opcode::BitMode, {bits}); }

Command gains(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return Command(Opcode::Gains, {red, green, blue});
}

Command storeConfig(Store what) { return Command(Opcode::StoreConfig, {static_cast<std::uint8_t>(what)}); }

Command workMode(bool externalTrigger) {
  return Command(Opcode::WorkMode, {static_cast<std::uint8_t>(externalTrigger ? 1 : 0)});
}

Command softTrigger() { return Command(Opcode::SoftTrigger, {0x01}); }

Command triggerBurstCount(std::uint16_t count) { return be16(Opcode::TriggerBurstCount, count); }

Command triggerBurstFrameTime(std::int32_t frameTimeUs) {
  return be16(Opcode::TriggerBurstFrameTime, frameTimeUs / 100);
}

Command gpioConfig(std::uint8_t directions) { return Command(Opcode::GpioWrite, {0x03, directions}); }

Command gpioOutput(std::uint8_t outputs) { return Command(Opcode::GpioWrite, {0x01, outputs}); }

Command gpioRead() { return Command(Opcode::GpioRead, {0x00}); }

Command calVoltage(std::uint16_t voltage) { return be16(Opcode::CalVoltage, voltage); }

Command calVoltage2(std::uint16_t voltage) { return be16(Opcode::CalVoltage2, voltage); }

Command sensorTimingShp(std::uint8_t shp, std::uint8_t shd, std::uint8_t dout) {
  return Command(Opcode::SensorTimingShp, {shp, shd, dout});
}

Command sensorTimingRg(std::uint8_t rg, std::uint8_t h1, std::uint8_t h3) {
  return Command(Opcode::SensorTimingRg, {rg, h1, h3});
}

Command readyCount() { return Command(Opcode::ReadyCount, {0x00}); }

Command hardwareReset() { return Command(Opcode::HardwareReset, {0x01}); }

std::optional<std::uint16_t> decodeReadyCount(std::span<const std::uint8_t> reply, bool wideCount) {
  if (reply.size() < (wideCount ? 4u : 3u)) return std::nullopt;
  // The shift binds tighter than the OR, so bytes 0x01, 0x2C give 300.
  return wideCount ? static_cast<std::uint16_t>(reply[2] << 8 | reply[3]) : reply[2];
}

std::optional<std::uint8_t> decodeGpioInputs(std::span<const std::uint8_t> reply) {
  if (reply.size() < 3) return std::nullopt;
  return reply[2];
}

Command eepromWrite(std::uint16_t address, std::span<const std::uint8_t> data) {
  std::array<std::uint8_t, 64> bytes{high(address), low(address)};
  // This check protects the copy into the local buffer. The Command constructor then counts the
  // two address bytes as data too, so the longest page that gets through has 60 bytes.
  if (data.size() > bytes.size() - 2) throw std::length_error("EEPROM page too long");
  std::copy(data.begin(), data.end(), bytes.begin() + 2);
  return Command(Opcode::EepromWrite, std::span(bytes).first(data.size() + 2));
}

Command eepromRead(std::uint16_t address, std::uint8_t count) {
  return Command(Opcode::EepromRead, {high(address), low(address), count});
}

std::optional<std::span<const std::uint8_t>> decodeEepromRead(std::span<const std::uint8_t> reply, std::size_t count) {
  // The length test comes first so that reply[0] exists when it is read. The returned span points
  // into the reply buffer and is valid only while that buffer lives and is not overwritten.
  if (reply.size() < count + 2 || reply[0] != 0x01) return std::nullopt;
  return reply.subspan(2, count);
}

}  // namespace framegate::ep1
