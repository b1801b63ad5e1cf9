// Test support: a simulated camera that always has frames ready.
#pragma once

#include <memory>
#include <span>

#include "kvsim.h"

namespace kv::test {

// Stands in front of a simulated device and moves the bus's virtual clock on
// by `step` before each ready query, so that a camera whose frame period is
// shorter always has frames to give: the host gets them as fast as it asks,
// and the test waits on the host, not on exposures.
class AlwaysReadyCamera final : public kvsim::DeviceModel {
 public:
  AlwaysReadyCamera(std::shared_ptr<kvsim::DeviceModel> camera, kvsim::Clock::duration step);

  void onEp1Out(kvsim::DevicePort& port, std::span<const std::uint8_t> data) override;
  void onReset(kvsim::DevicePort& port) override;

 private:
  std::shared_ptr<kvsim::DeviceModel> camera_;
  kvsim::Clock::duration step_;
};

}  // namespace kv::test
