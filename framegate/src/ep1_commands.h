// EP1 commands as bytes: one encoder and, where the camera answers, one decoder
// per command. Nothing here touches the transport.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>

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

Command readIdentity();
// Module and serial number from reply bytes 3..30 as the camera stores them;
// nothing for a reply that stops before the serial number ends.
std::optional<Identity> decodeIdentity(std::span<const std::uint8_t> reply);

}  // namespace framegate::ep1
