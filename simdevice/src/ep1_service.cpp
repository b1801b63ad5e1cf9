#include "ep1_service.h"

#include <algorithm>
#include <array>
#include <string>

#include "ep1_opcodes.h"

namespace kvsim::sim {
namespace {

// The application image that the type-1 bootloader starts: its length less 8
// at offset 8 (BE16), the CRC-16/CCITT-FALSE of bytes 8 .. length - 1 at
// offset 6 (BE16), the magic 0x0F5AA587 at offset 14 (LE32) and the version
// numbers at 22, 23 and 24.
constexpr std::size_t kCrcAt = 6;
constexpr std::size_t kLengthAt = 8;
constexpr std::size_t kMagicAt = 14;
constexpr std::size_t kVersionAt = 22;
constexpr std::size_t kSmallestImage = kVersionAt + 3;
constexpr std::array<std::uint8_t, 4> kMagic{0x87, 0xA5, 0x5A, 0x0F};
constexpr std::size_t kAddressSpace = 0x10000;  // flash addresses are 16 bits
constexpr std::size_t kBootloaderPages = kApplicationStart / kFlashPageSize;
constexpr std::array<std::uint8_t, 2> kEepromFirmwareMark{0x66, 0x88};

unsigned be16(std::span<const std::uint8_t> bytes, std::size_t at) { return unsigned{bytes[at]} << 8 | bytes[at + 1]; }

void putBe16(std::span<std::uint8_t> bytes, std::size_t at, unsigned value) {
  bytes[at] = static_cast<std::uint8_t>(value >> 8);
  bytes[at + 1] = static_cast<std::uint8_t>(value);
}

// Bit by bit, as the bootloader's data sheet gives it: polynomial 0x1021,
// initial value 0xFFFF, no reflection, no final XOR.
std::uint16_t crc16(std::span<const std::uint8_t> bytes) {
  unsigned crc = 0xFFFF;
  for (const std::uint8_t byte : bytes) {
    crc ^= unsigned{byte} << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1) & 0xFFFF;
  }
  return static_cast<std::uint16_t>(crc);
}

bool typeIs(CameraState& state, std::uint8_t opcode, std::initializer_list<int> types) {
  if (std::find(types.begin(), types.end(), state.setup.cameraType) != types.end()) return true;
  state.violation(hex(opcode) + ": not a command of camera type " + std::to_string(state.setup.cameraType));
  return false;
}

bool dataIs(CameraState& state, std::uint8_t opcode, std::uint8_t value, std::initializer_list<std::uint8_t> allowed) {
  if (std::find(allowed.begin(), allowed.end(), value) != allowed.end()) return true;
  state.violation(hex(opcode) + ": data byte " + hex(value) + " is not allowed");
  return false;
}

// Flash commands reach the flash only through the bootloader, and never the
// bootloader's own pages.
bool flashOpen(CameraState& state, std::uint8_t opcode) {
  if (!typeIs(state, opcode, {1})) return false;
  if (!state.inBootloader) {
    state.violation(hex(opcode) + ": flash command while the application runs");
    return false;
  }
  return !state.flashProtected;
}

// The application image in the flash, when the bootloader would start it.
std::optional<std::span<const std::uint8_t>> validApplication(const CameraState& state) {
  const auto flash = std::span<const std::uint8_t>(state.flash).subspan(kApplicationStart);
  const std::size_t length = be16(flash, kLengthAt) + 8;
  if (length < kSmallestImage || kApplicationStart + length > kAddressSpace) return std::nullopt;
  const auto image = flash.first(length);
  if (!std::equal(kMagic.begin(), kMagic.end(), image.begin() + kMagicAt)) return std::nullopt;
  if (crc16(image.subspan(kLengthAt)) != be16(image, kCrcAt)) return std::nullopt;
  return image;
}

// The bootloader hands over to a valid application and takes its version;
// without one it stays.
void startApplication(CameraState& state) {
  const auto image = validApplication(state);
  if (!image) return;
  state.inBootloader = false;
  FirmwareVersion& application = state.setup.firmware[static_cast<std::size_t>(FirmwareField::Application) - 1];
  application = {(*image)[kVersionAt], (*image)[kVersionAt + 1], (*image)[kVersionAt + 2]};
}

}  // namespace

// [field] -> [0x01, mark, major, minor, build]; in the bootloader the
// application's numbers are 0.
Reply firmwareVersion(CameraState& state, DevicePort&, Data data) {
  const unsigned field = data[0];
  if (field < 1 || field > state.setup.firmware.size()) {
    state.violation(hex(op::FirmwareVersion) + ": firmware field " + std::to_string(field) + " does not exist");
    return {};
  }
  Reply reply = replyWithHeader(op::FirmwareVersion, 5, 2);
  if (state.inBootloader && field == static_cast<unsigned>(FirmwareField::Application)) return reply;
  const FirmwareVersion& version = state.setup.firmware[field - 1];
  reply[2] = version.major;
  reply[3] = version.minor;
  reply[4] = version.build;
  return reply;
}

Reply flashErase(CameraState& state, DevicePort&, Data data) {
  if (!flashOpen(state, op::FlashErase)) return {};
  if (data[0] < kBootloaderPages) {
    state.violation(hex(op::FlashErase) + ": page " + std::to_string(data[0]) + " holds the bootloader");
    return {};
  }
  const auto page = state.flash.begin() + static_cast<std::ptrdiff_t>(data[0] * kFlashPageSize);
  std::fill_n(page, kFlashPageSize, 0xFF);
  return {};
}

// [address BE16, 32 bytes]. Programming can only clear bits, as on real flash.
Reply flashWrite(CameraState& state, DevicePort&, Data data) {
  if (!flashOpen(state, op::FlashWrite)) return {};
  const std::size_t address = be16(data, 0);
  const Data bytes = data.subspan(2);
  if (address < kApplicationStart || address + bytes.size() > kAddressSpace) {
    state.violation(hex(op::FlashWrite) + ": block at " + hex(static_cast<unsigned>(address)) +
                    " is outside the application's flash");
    return {};
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) state.flash[address + i] &= bytes[i];
  return {};
}

// [0x01 stay in the bootloader, 0x00 start the application]. Only type 1 has
// a bootloader to stay in; every camera drops its frames.
Reply softwareReset(CameraState& state, DevicePort& port, Data data) {
  const bool bootloader = state.setup.cameraType == 1;
  if (!dataIs(state, op::SoftwareReset, data[0],
              bootloader ? std::initializer_list<std::uint8_t>{0x00, 0x01} : std::initializer_list<std::uint8_t>{0x00}))
    return {};
  port.clearIn(0x82);
  state.frames.clear(port.now());
  if (!bootloader) return {};
  state.inBootloader = true;
  if (data[0] == 0x00) startApplication(state);
  return {};
}

Reply calVoltage(CameraState& state, DevicePort&, Data data) {
  if (typeIs(state, op::CalVoltage, {1, 2, 4})) state.settings.calVoltage = static_cast<std::uint16_t>(be16(data, 0));
  return {};
}

// The camera measures its calibration voltage; 0x62 reports it.
Reply startCalibration(CameraState& state, DevicePort&, Data data) {
  if (!typeIs(state, op::StartCalibration, {1}) || !dataIs(state, op::StartCalibration, data[0], {0x00})) return {};
  state.settings.calVoltage = state.setup.calibrationVoltage;
  return {};
}

// [0x00] -> [0x62, mark, voltage BE16].
Reply readCalVoltage(CameraState& state, DevicePort&, Data data) {
  if (!typeIs(state, op::ReadCalVoltage, {1}) || !dataIs(state, op::ReadCalVoltage, data[0], {0x00})) return {};
  Reply reply = replyWithHeader(op::ReadCalVoltage, 4, 2);
  putBe16(reply, 2, state.settings.calVoltage);
  return reply;
}

Reply calVoltage2(CameraState& state, DevicePort&, Data data) {
  if (typeIs(state, op::CalVoltage2, {4})) state.settings.calVoltage2 = static_cast<std::uint16_t>(be16(data, 0));
  return {};
}

Reply sensorTimingShp(CameraState& state, DevicePort&, Data data) {
  if (!typeIs(state, op::SensorTimingShp, {5})) return {};
  state.settings.shp = data[0];
  state.settings.shd = data[1];
  state.settings.dout = data[2];
  return {};
}

Reply sensorTimingRg(CameraState& state, DevicePort&, Data data) {
  if (!typeIs(state, op::SensorTimingRg, {5})) return {};
  state.settings.rg = data[0];
  state.settings.h1 = data[1];
  state.settings.h3 = data[2];
  return {};
}

void installFactoryFirmware(CameraState& state) {
  const int type = state.setup.cameraType;
  if (type == 1) {
    std::array<std::uint8_t, 64> image{0x02, 0x10, 0x40};  // a jump past the header
    putBe16(image, kLengthAt, image.size() - 8);
    std::copy(kMagic.begin(), kMagic.end(), image.begin() + kMagicAt);
    const FirmwareVersion& version = state.setup.firmware[static_cast<std::size_t>(FirmwareField::Application) - 1];
    image[kVersionAt] = version.major;
    image[kVersionAt + 1] = version.minor;
    image[kVersionAt + 2] = version.build;
    putBe16(image, kCrcAt, crc16(std::span(image).subspan(kLengthAt)));
    std::copy(image.begin(), image.end(), state.flash.begin() + kApplicationStart);
  } else if (type >= 2) {
    std::array<std::uint8_t, 96> image{};
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(type * 16 + i);
    const auto header = state.eeprom.begin() + kEepromFirmwareHeader;
    std::copy(kEepromFirmwareMark.begin(), kEepromFirmwareMark.end(), header);
    putBe16(std::span(state.eeprom), kEepromFirmwareHeader + 2, image.size());
    std::copy(image.begin(), image.end(), state.eeprom.begin() + kEepromFirmwareImage);
  }
}

void powerUp(CameraState& state) {
  if (state.setup.cameraType != 1) return;
  state.inBootloader = true;
  startApplication(state);
}

std::optional<std::vector<std::uint8_t>> eepromFirmware(const CameraState& state) {
  const auto header = std::span<const std::uint8_t>(state.eeprom).subspan(kEepromFirmwareHeader, 4);
  if (!std::equal(kEepromFirmwareMark.begin(), kEepromFirmwareMark.end(), header.begin())) return std::nullopt;
  const std::size_t length = be16(header, 2);
  if (length == 0 || kEepromFirmwareImage + length > kEepromSize) return std::nullopt;
  const auto from = state.eeprom.begin() + kEepromFirmwareImage;
  return std::vector<std::uint8_t>(from, from + static_cast<std::ptrdiff_t>(length));
}

}  // namespace kvsim::sim
