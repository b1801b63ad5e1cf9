// EP1 commands as bytes: one encoder and, where the camera answers, one decoder
// per command. Nothing here touches the transport.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>

#include "camera_types.h"
#include "ep1_opcodes.h"

namespace framegate::ep1 {

// One EP1 OUT transfer: [opcode, n, data]; n is at most 62.
class Command {
 public:
  Command(Opcode opcode, std::span<const std::uint8_t> data);
  Command(Opcode opcode, std::initializer_list<std::uint8_t> data)
      : Command(opcode, std::span<const std::uint8_t>(data.begin(), data.size())) {}
  std::span<const std::uint8_t> bytes() const { return {bytes_.data(), size_}; }

 private:
  std::array<std::uint8_t, 64> bytes_{};
  std::size_t size_ = 0;
};

// Replies are read into a buffer of one full high-speed packet, so a camera
// that pads its replies cannot overflow the read.
inline constexpr std::size_t kReplyBufferSize = 512;

enum class FirmwareField : std::uint8_t { UsbController = 1, Application = 2, Bootloader = 3 };

Command firmwareVersion(FirmwareField field);
// (major << 16) | (minor << 8) | build from reply bytes 2..4; nothing for a reply
// shorter than 5 bytes.
std::optional<std::int32_t> decodeFirmwareVersion(std::span<const std::uint8_t> reply);

using IdentityText = std::array<char, 14>;

struct Identity {
  ModuleNo moduleNo{};
  IdentityText serialNo{};
  IdentityText userNo{};  // zero when the reply stops before it
};

// An identity field as text: up to its first NUL, trailing blanks dropped.
std::string identityText(const IdentityText& field);

Command readIdentity();
// Module and serial number from reply bytes 3..30 as the camera stores them;
// nothing for a reply that stops before the serial number ends.
std::optional<Identity> decodeIdentity(std::span<const std::uint8_t> reply);

// Setting commands, queued for the grab thread. Times are in microseconds and
// go out as a 16-bit count of the camera's units, truncated toward zero.
Command exposureTime(std::int32_t exposureUs, int exposureStepUs);  // 0x31
// The time in microseconds that those commands tell the camera: whole units.
std::int32_t exposureSentUs(std::int32_t exposureUs, int exposureStepUs);
std::int32_t frameTimeSentUs(std::int32_t frameTimeUs);
Command frameTime(std::int32_t frameTimeUs);                             // 0x3A, tens of us
Command bitMode(std::uint8_t bits);                                      // 0x38
Command gains(std::uint8_t red, std::uint8_t green, std::uint8_t blue);  // 0x39
// 0x24: [0x01] stores the settings data (what the setters store), [0x00] the configuration.
enum class Store : std::uint8_t { Configuration = 0x00, Data = 0x01 };
Command storeConfig(Store what);
Command workMode(bool externalTrigger);                                          // 0x30
Command softTrigger();                                                           // 0x3B
Command triggerBurstCount(std::uint16_t count);                                  // 0x3C
Command triggerBurstFrameTime(std::int32_t frameTimeUs);                         // 0x3D, hundreds of us
Command gpioConfig(std::uint8_t directions);                                     // 0x40 [0x03, ...]
Command gpioOutput(std::uint8_t outputs);                                        // 0x40 [0x01, ...]
Command gpioRead();                                                              // 0x41
Command calVoltage(std::uint16_t voltage);                                       // 0x60
Command calVoltage2(std::uint16_t voltage);                                      // 0x63
Command sensorTimingShp(std::uint8_t shp, std::uint8_t shd, std::uint8_t dout);  // 0x64
Command sensorTimingRg(std::uint8_t rg, std::uint8_t h1, std::uint8_t h3);       // 0x65
Command readyCount();                                                            // 0x33
Command hardwareReset();                                                         // 0x50 [0x01]: the whole camera

// The frames ready: reply byte 2, or for a camera with a wide count (type 5)
// bytes 2..3 big-endian; nothing for a reply too short to hold it.
std::optional<std::uint16_t> decodeReadyCount(std::span<const std::uint8_t> reply, bool wideCount);
// The input pins from reply byte 2; nothing for a short reply.
std::optional<std::uint8_t> decodeGpioInputs(std::span<const std::uint8_t> reply);

// EEPROM pages, sent directly: [address BE16, data] and [address BE16, count].
Command eepromWrite(std::uint16_t address, std::span<const std::uint8_t> data);
Command eepromRead(std::uint16_t address, std::uint8_t count);
inline constexpr std::size_t kEepromWriteReplySize = 3;
// The count bytes read: from reply byte 2, when byte 0 says success (1) and
// the whole reply arrived.
std::optional<std::span<const std::uint8_t>> decodeEepromRead(std::span<const std::uint8_t> reply, std::size_t count);

}  // namespace framegate::ep1
