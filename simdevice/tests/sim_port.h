// A device port for tests that play the bus by hand: it keeps what the camera
// queues and lets the test move the clock.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "sim_camera.h"

namespace kvsim::test {

using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

class ClockPort : public DevicePort {
 public:
  struct Queued {
    std::uint8_t endpoint;
    Bytes bytes;
    Clock::time_point readyAt;
  };
  std::vector<Queued> queued;
  Clock::time_point time = Clock::time_point{} + std::chrono::hours(1);

  void queueIn(std::uint8_t endpoint, std::span<const std::uint8_t> data, Clock::time_point readyAt) override {
    queued.push_back({endpoint, Bytes(data.begin(), data.end()), readyAt});
  }
  void clearIn(std::uint8_t endpoint) override {
    std::erase_if(queued, [&](auto& q) { return q.endpoint == endpoint; });
  }
  Clock::time_point now() const override { return time; }
};

// A camera of one type on a ClockPort, with the commands a host sends.
class CameraRig {
 public:
  explicit CameraRig(int type) : camera(setupOf(type)) {}

  static CameraSetup setupOf(int type) {
    CameraSetup setup;
    setup.cameraType = type;
    return setup;
  }

  void send(const Bytes& command) { camera.onEp1Out(port, command); }
  void wait(Clock::duration d) { port.time += d; }

  // The ready count the camera answers (either reply width).
  unsigned ready() {
    port.queued.clear();
    send({0x33, 0x01, 0x00});
    EXPECT_EQ(port.queued.size(), 1u);
    const Bytes& r = port.queued.at(0).bytes;
    return r.size() == 4 ? unsigned{r[2]} << 8 | r[3] : r.at(2);
  }

  // The EP2 batch that answers a request for `count` frames (empty when none came).
  ClockPort::Queued request(unsigned count, bool wide = false) {
    port.queued.clear();
    if (wide)
      send({0x34, 0x02, static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count)});
    else
      send({0x34, 0x01, static_cast<std::uint8_t>(count)});
    for (const auto& q : port.queued)
      if (q.endpoint == 0x82) return q;
    return {0x82, {}, {}};
  }

  CameraModel camera;
  ClockPort port;
};

}  // namespace kvsim::test
