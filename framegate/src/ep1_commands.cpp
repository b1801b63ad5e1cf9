#include "ep1_commands.h"

#include <algorithm>
#include <stdexcept>

namespace framegate::ep1 {
namespace {

constexpr std::size_t kIdentityHeader = 3;
constexpr std::size_t kIdentityField = 14;

template <std::size_t N>
void copyField(std::span<const std::uint8_t> reply, std::size_t offset, std::array<char, N>& out) {
  if (reply.size() < offset + N) return;
  std::copy_n(reply.begin() + static_cast<std::ptrdiff_t>(offset), N, out.begin());
}

}  // namespace

Command::Command(Opcode opcode, std::span<const std::uint8_t> data) {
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
  return (std::int32_t{reply[2]} << 16) | (std::int32_t{reply[3]} << 8) | std::int32_t{reply[4]};
}

Command readIdentity() { return Command(Opcode::ReadIdentity, {0x00}); }

std::optional<Identity> decodeIdentity(std::span<const std::uint8_t> reply) {
  if (reply.size() < kIdentityHeader + 2 * kIdentityField) return std::nullopt;
  Identity identity;
  copyField(reply, kIdentityHeader, identity.moduleNo);
  copyField(reply, kIdentityHeader + kIdentityField, identity.serialNo);
  copyField(reply, kIdentityHeader + 2 * kIdentityField, identity.userNo);
  return identity;
}

}  // namespace framegate::ep1
