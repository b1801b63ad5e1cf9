// The engine-wide state of the eight device slots and the working set.
//
// Host threads change the working set while the engine's threads read it, so
// every per-device field is atomic; none of them publishes other data.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "camera_types.h"

namespace framegate {

inline constexpr int kMaxDevices = 8;

struct DeviceSlot {
  std::atomic<bool> inWorkingSet{false};
  std::atomic<bool> active{false};  // takes part in grabbing; meaningful in the working set only
  std::atomic<int> cameraType{0};   // decided at engine start; 0 = not classified
  std::atomic<int> timingClass{kUnclassifiedTimingClass};
  std::atomic<int> bitMode{8};
  std::atomic<bool> eepromFlag{false};
  std::atomic<bool> streams{true};  // has its frame endpoint; checked at engine start
};

class WorkingSet {
 public:
  // Within 1..8, the range every device number is first checked against.
  static bool inRange(std::int32_t dev) { return dev >= 1 && dev <= kMaxDevices; }

  // In range and among the cameras found.
  bool isValid(std::int32_t dev) const { return inRange(dev) && dev <= ownDeviceCount_.load(); }

  std::int32_t ownDeviceCount() const { return ownDeviceCount_.load(); }

  // After discovery: `count` cameras found, none in the working set, every
  // timing class back to the unclassified one. Camera types and bit modes stay
  // as the last engine start left them.
  void reset(std::int32_t count);

  // dev must be valid.
  DeviceSlot& slot(std::int32_t dev) { return slots_[static_cast<std::size_t>(dev - 1)]; }
  const DeviceSlot& slot(std::int32_t dev) const { return slots_[static_cast<std::size_t>(dev - 1)]; }

  void add(std::int32_t dev);
  void remove(std::int32_t dev);
  // False, changing nothing, when dev is not in the working set, or is to be
  // activated without a frame endpoint.
  bool activate(std::int32_t dev, bool active);

 private:
  std::atomic<std::int32_t> ownDeviceCount_{0};
  std::array<DeviceSlot, kMaxDevices> slots_;
};

}  // namespace framegate
