// The engine-wide state of Framegate and the work done while no engine thread
// exists: discovery, the single-instance lock and the direct EP1 queries.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "ccdusb.h"
#include "ep1_commands.h"
#include "instance_lock.h"
#include "working_set.h"

namespace framegate {

inline constexpr std::int32_t kVendorId = 0x04B4;
inline constexpr std::int32_t kProductId = 0x0328;

class Engine {
 public:
  // Takes the single-instance lock, finds the cameras and resets the working
  // set; the number found, or 0 when the lock is held elsewhere.
  std::int32_t initDevice();
  // Releases the transport and the lock; no camera is known afterwards.
  void uninitDevice();

  // Direct exchanges with camera dev (valid): nothing when the engine runs, so
  // that EP1 stays the grab thread's, or when any transfer fails.
  std::optional<ep1::Identity> readIdentity(std::int32_t dev);
  std::optional<std::int32_t> readFirmwareVersion(std::int32_t dev, ep1::FirmwareField field);

  WorkingSet& devices() { return devices_; }
  bool running() const { return running_; }

  void installFrameHooker(std::int32_t frameType, TCameraFrameHooker hooker);
  void installDeviceHooker(TCameraUSBDeviceHooker hooker) { deviceHooker_ = hooker; }

 private:
  // Opens dev, sends the command and reads the reply; nothing when a step fails.
  std::optional<std::vector<std::uint8_t>> exchange(std::int32_t dev, const ep1::Command& command);

  // Serialises discovery, release and direct exchanges: bulkport has one open
  // device, and a send/reply pair must not interleave with another.
  std::mutex mutex_;
  InstanceLock lock_;
  WorkingSet devices_;
  std::atomic<bool> running_{false};
  std::atomic<bool> anyDeviceActive_{false};
  std::atomic<TCameraFrameHooker> frameHooker_{nullptr};
  std::atomic<std::int32_t> frameType_{0};
  std::atomic<TCameraUSBDeviceHooker> deviceHooker_{nullptr};
};

// The one engine of the process.
Engine& engine();

}  // namespace framegate
