// A small camera for the transport's tests: it answers the identity query
// (0x21) with a 45-byte reply and a frame request (0x34, 8- or 16-bit count)
// with that many frames of a fixed size, sent as one transfer.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "kvsim.h"

namespace kvtest {

inline constexpr std::size_t kIdentityBytes = 45;
inline constexpr std::size_t kFrameBytes = 7680;

// Byte i of frame `frame`: distinct per frame and position, so a test sees
// where a byte came from.
inline std::uint8_t frameByte(std::size_t frame, std::size_t i) {
  return static_cast<std::uint8_t>(frame * 31 + i * 7 + (i >> 8));
}

inline std::vector<std::uint8_t> identityReply() {
  std::vector<std::uint8_t> reply(kIdentityBytes);
  for (std::size_t i = 0; i < reply.size(); ++i) reply[i] = static_cast<std::uint8_t>(0xA0 ^ i);
  return reply;
}

class TestModel final : public kvsim::DeviceModel {
 public:
  explicit TestModel(std::size_t frameBytes = kFrameBytes) : frameBytes_(frameBytes) {}

  void onEp1Out(kvsim::DevicePort& port, std::span<const std::uint8_t> data) override {
    std::size_t frames = 0;
    kvsim::Clock::duration interval{};
    {
      std::lock_guard lock(mutex_);
      received_.emplace_back(data.begin(), data.end());
      interval = frameInterval_;
    }
    if (data.size() == 3 && data[0] == 0x21) {
      const auto reply = identityReply();
      port.queueIn(0x81, reply);
      return;
    }
    if (data.size() == 3 && data[0] == 0x34 && data[1] == 0x01) frames = data[2];
    if (data.size() == 4 && data[0] == 0x34 && data[1] == 0x02) frames = (data[2] << 8) | data[3];
    if (frames == 0) return;
    std::vector<std::uint8_t> batch(frames * frameBytes_);
    for (std::size_t f = 0; f < frames; ++f) {
      for (std::size_t i = 0; i < frameBytes_; ++i)
        batch[f * frameBytes_ + i] = frameByte(sent_ + f, i);
    }
    sent_ += frames;
    // Paced like an exposure: the batch is there once its last frame is.
    const auto readyAt = interval.count() ? port.now() + interval * static_cast<int>(frames)
                                          : kvsim::Clock::time_point{};
    port.queueIn(0x82, batch, readyAt);
  }

  void onReset(kvsim::DevicePort& port) override {
    (void)port;
    std::lock_guard lock(mutex_);
    ++resets_;
  }

  void setFrameInterval(kvsim::Clock::duration interval) {
    std::lock_guard lock(mutex_);
    frameInterval_ = interval;
  }

  std::vector<std::vector<std::uint8_t>> received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }

  int resets() const {
    std::lock_guard lock(mutex_);
    return resets_;
  }

 private:
  const std::size_t frameBytes_;
  mutable std::mutex mutex_;
  std::vector<std::vector<std::uint8_t>> received_;
  kvsim::Clock::duration frameInterval_{};
  std::size_t sent_ = 0;  // frames sent so far; model calls are serialised by the bus
  int resets_ = 0;
};

}  // namespace kvtest
