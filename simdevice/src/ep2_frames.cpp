#include "ep2_frames.h"

#include "ep1_opcodes.h"

namespace kvsim::sim {
namespace {

constexpr std::uint8_t kEp2In = 0x82;

// Type 5 counts its frames in 16 bits, the other types in 8.
bool wideCounts(const CameraState& state) { return state.setup.cameraType == 5; }

}  // namespace

// [0x00] -> [0x33, mark, count], type 5 [0x33, mark, count BE16].
Reply readyCount(CameraState& state, DevicePort&, std::span<const std::uint8_t> data) {
  if (data[0] != 0x00) state.violation(hex(op::ReadyCount) + ": data byte " + hex(data[0]) + " instead of 0x00");
  const std::size_t ready = state.frames.readyCount();
  if (!wideCounts(state)) {
    Reply reply = replyWithHeader(op::ReadyCount, 3, 2);
    reply[2] = static_cast<std::uint8_t>(ready);
    return reply;
  }
  Reply reply = replyWithHeader(op::ReadyCount, 4, 2);
  reply[2] = static_cast<std::uint8_t>(ready >> 8);
  reply[3] = static_cast<std::uint8_t>(ready & 0xFF);
  return reply;
}

// [count], type 5 [count BE16]: that many frames on EP2, back to back.
Reply frameRequest(CameraState& state, DevicePort& port, std::span<const std::uint8_t> data) {
  const std::size_t width = wideCounts(state) ? 2 : 1;
  if (data.size() != width) {
    state.violation(hex(op::FrameRequest) + ": a count of " + std::to_string(data.size()) + " bytes instead of " +
                    std::to_string(width));
    return {};
  }
  const std::size_t count = width == 2 ? std::size_t{data[0]} << 8 | data[1] : data[0];
  const std::size_t ready = state.frames.readyCount();
  if (count == 0 || count > ready)
    state.violation(hex(op::FrameRequest) + ": " + std::to_string(count) + " frames asked for, " +
                    std::to_string(ready) + " ready");
  if (count == 0) return {};
  const FrameStream::Batch batch = state.frames.takeBatch(count, state.settings, port.now());
  if (batch.frames > 0) port.queueIn(kEp2In, batch.bytes, batch.readyAt);
  return {};
}

// [0x01 whole camera, 0x00 not]: drops every frame, those on the way to the host too.
Reply hardwareReset(CameraState& state, DevicePort& port, std::span<const std::uint8_t> data) {
  if (data[0] > 0x01) {
    state.violation(hex(op::HardwareReset) + ": data byte " + hex(data[0]) + " is not allowed");
    return {};
  }
  port.clearIn(kEp2In);
  state.frames.clear(port.now());
  return {};
}

}  // namespace kvsim::sim
