// The engine-wide state of Framegate: discovery, the single-instance lock, the
// direct EP1 exchanges, and the running engine's objects while it runs.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "ccdusb.h"
#include "ep1_commands.h"
#include "instance_lock.h"
#include "running_engine.h"
#include "usb_owner.h"
#include "working_set.h"

namespace framegate {

class Engine {
 public:
  // Takes the single-instance lock, finds the cameras and resets the working
  // set; the number found, or 0 when the lock is held elsewhere.
  std::int32_t initDevice();
  // Stops a running engine, releases the transport and the lock; no camera is
  // known afterwards.
  void uninitDevice();

  // Direct exchanges with camera dev (valid): nothing when the engine runs, so
  // that EP1 stays the grab thread's, or when any transfer fails.
  std::optional<ep1::Identity> readIdentity(std::int32_t dev);
  std::optional<std::int32_t> readFirmwareVersion(std::int32_t dev, ep1::FirmwareField field);

  // One EEPROM page of camera dev (valid; address and size already checked),
  // also while the engine runs: the grab thread is paused around the exchange.
  // The byte count, -2 when the grab thread does not pause in time or has
  // faulted, -4 when the exchange fails or the camera reports failure.
  std::int32_t writeEeprom(std::int32_t dev, std::int32_t address, std::span<const std::uint8_t> data);
  std::int32_t readEeprom(std::int32_t dev, std::int32_t address, std::span<std::uint8_t> data);

  // Builds the running engine's objects for the working set as classified and
  // marks the engine running; the grab thread then serves them. Nothing when
  // the engine already runs; std::bad_alloc when the queues do not fit.
  std::shared_ptr<RunningEngine> openRunningEngine();
  // Ends every wait of the running engine and marks the engine stopped.
  void stopEngine();
  // The running engine, kept alive while the caller holds it; null when stopped.
  std::shared_ptr<RunningEngine> runningEngine() const;
  bool running() const { return runningEngine() != nullptr; }

  WorkingSet& devices() { return devices_; }

  void installFrameHooker(std::int32_t frameType, TCameraFrameHooker hooker);
  void installDeviceHooker(TCameraUSBDeviceHooker hooker) { deviceHooker_ = hooker; }

 private:
  // Runs a direct exchange with camera dev, the grab thread paused around it
  // while the engine runs: its result, or -2 when the pause is not reached.
  template <class Exchange>
  std::int32_t directExchange(std::int32_t dev, std::chrono::milliseconds pauseTimeout,
                              Exchange exchange);

  // Serialises discovery, release, engine start and the direct exchanges, so
  // that one direct exchange (with its pause of the grab thread) runs at a time.
  std::mutex mutex_;
  // Every EP1 exchange of every thread, so that each reaches the camera it means.
  UsbOwner usb_;
  InstanceLock lock_;
  WorkingSet devices_;
  mutable std::mutex runningMutex_;  // guards running_
  std::shared_ptr<RunningEngine> running_;
  std::atomic<bool> anyDeviceActive_{false};
  std::atomic<TCameraFrameHooker> frameHooker_{nullptr};
  std::atomic<std::int32_t> frameType_{0};
  std::atomic<TCameraUSBDeviceHooker> deviceHooker_{nullptr};
};

// The one engine of the process.
Engine& engine();

}  // namespace framegate
