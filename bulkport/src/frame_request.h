// The frame request (opcode 0x34): the one command the transport itself sends.
// It goes out on EP1 OUT while an EP2 read is pending, so the camera's frames
// land in that read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace bulkport {

inline constexpr std::uint8_t kFrameRequestOpcode = 0x34;

struct FrameRequest {
  std::array<std::uint8_t, 4> bytes{};
  std::size_t size = 0;  // 0: nothing to send

  std::span<const std::uint8_t> view() const { return {bytes.data(), size}; }
};

// [0x34, 0x01, count & 0xFF]; nothing when those 8 bits are 0.
constexpr FrameRequest frameRequest8(std::int32_t count) {
  const auto n = static_cast<std::uint8_t>(count & 0xFF);
  if (n == 0) return {};
  return {{kFrameRequestOpcode, 0x01, n, 0}, 3};
}

// [0x34, 0x02, bits 15..8, bits 7..0] of count; nothing when those 16 bits are 0.
constexpr FrameRequest frameRequest16(std::int32_t count) {
  const auto n = static_cast<std::uint16_t>(count & 0xFFFF);
  if (n == 0) return {};
  return {{kFrameRequestOpcode, 0x02, static_cast<std::uint8_t>(n >> 8),
           static_cast<std::uint8_t>(n & 0xFF)},
          4};
}

}  // namespace bulkport
