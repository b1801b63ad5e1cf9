// The engine-wide state of Framegate: discovery, the single-instance lock, the
// direct EP1 exchanges, the installed hookers, and while the engine runs its
// objects, its two threads and its delivery source.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

#include "ccdusb.h"
#include "ep1_commands.h"
#include "factory_panel.h"
#include "instance_lock.h"
#include "panel_window.h"
#include "result.h"
#include "running_engine.h"
#include "usb_owner.h"
#include "working_set.h"

namespace framegate {

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Takes the single-instance lock, finds the cameras and resets the working
  // set; the number found, or 0 when the lock is held elsewhere.
  std::int32_t initDevice();
  // CCDUSB_EngineInUse: whether the last initDevice found the lock held elsewhere.
  bool heldElsewhere() const { return heldElsewhere_; }
  // Stops a running engine, releases the transport and the lock; no camera is
  // known afterwards.
  void uninitDevice();

  // Direct exchanges with camera dev (valid): nothing when the engine runs, so
  // that EP1 stays the grab thread's, or when any transfer fails.
  std::optional<ep1::Identity> readIdentity(std::int32_t dev);
  std::optional<std::int32_t> readFirmwareVersion(std::int32_t dev, ep1::FirmwareField field);

  // One EEPROM page of camera dev (valid; address and size already checked),
  // also while the engine runs: the grab thread is paused around the exchange.
  // NotPossible when the grab thread does not pause in time or has faulted,
  // BadEepromReply when the exchange fails or the camera reports failure.
  Result writeEeprom(std::int32_t dev, std::int32_t address, std::span<const std::uint8_t> data);
  Result readEeprom(std::int32_t dev, std::int32_t address, std::span<std::uint8_t> data);

  // CCDUSB_StartCameraEngine: classifies the working set, builds the running
  // engine, starts the grab and processing threads and the delivery on the
  // calling thread's main context, and queues every camera's settings.
  // Invalid for an empty working set; NotPossible when the engine already runs.
  // std::bad_alloc, with nothing started, when the queues do not fit.
  Result startEngine();
  // CCDUSB_StopCameraEngine: ends both threads and the delivery; once it has
  // returned no hooker runs. Nothing when stopped; allowed inside a hooker.
  void stopEngine();
  // Builds the running engine's objects for the working set as classified and
  // marks the engine running, with no thread; for tests that stand in for the
  // threads. Nothing when the engine already runs.
  std::shared_ptr<RunningEngine> openRunningEngine();
  // The running engine, kept alive while the caller holds it; null when stopped.
  std::shared_ptr<RunningEngine> runningEngine() const;
  bool running() const { return runningEngine() != nullptr; }

  WorkingSet& devices() { return devices_; }

  // Grabbing and delivery (frame_delivery.cpp). Each needs the running engine:
  // EngineNotRunning (nil) without it.
  // Fresh: CCDUSB_StartFreshFrameGrab.
  Result startFrameGrab(std::int32_t frameCount, bool fresh = false);
  Result stopFrameGrab();
  // The current-frame buffer once the next frame of dev (valid) came, or nil.
  std::uint16_t* currentFrame(std::int32_t dev);
  // One delivery pass on the calling thread; nothing when the engine is stopped.
  void manualDelivery();

  void installFrameHooker(std::int32_t frameType, TCameraFrameHooker hooker);
  void installDeviceHooker(TCameraUSBDeviceHooker hooker) { deviceHooker_ = hooker; }

  // CCDUSB_ShowFactoryControlPanel for camera dev (valid): EngineNotRunning
  // when stopped; NotPossible when the calling thread runs no Qt Widgets
  // application, the window library cannot be loaded, or a download runs.
  // Stops the grab and opens the panel for dev.
  Result showPanel(std::int32_t dev, const char* accessText);
  // CCDUSB_HideFactoryControlPanel: NotPossible while a download runs.
  Result hidePanel();
  FactoryPanel& panel() { return panel_; }

 private:
  struct Workers;

  // Runs a direct exchange, the grab thread paused around it while the engine
  // runs: its result, or NotPossible when the pause is not reached.
  using PauseWait = std::chrono::milliseconds timeouts::HostWaits::*;
  template <class Exchange>
  Result directExchange(PauseWait pauseWait, Exchange exchange);

  // Engine start: reads each working-set camera's module number, sets its EP2
  // transfers and classifies it.
  void classifyWorkingSet();
  // The delivery pass of `running` on the calling thread; `wait` for another
  // thread's pass to end, or skip when one runs.
  void deliveryPass(const std::shared_ptr<RunningEngine>& running, bool wait = true);
  // `running` is the running engine (a pass re-checks after every hooker call).
  bool isRunning(const RunningEngine& running) const;

  // Serialises discovery, release, engine start and the direct exchanges, so
  // that one direct exchange (with its pause of the grab thread) runs at a time.
  std::mutex mutex_;
  // Orders engine starts and stops; taken before mutex_.
  std::mutex lifecycleMutex_;
  // One delivery pass at a time across threads; a pass may nest on its own
  // thread (a hooker that stops the grab runs passes itself).
  std::recursive_mutex deliveryMutex_;
  // The thread inside the frame hooker, none outside it.
  std::atomic<std::thread::id> hookerThread_{};
  // Every USB transfer of every thread, so that each reaches the camera it means.
  UsbOwner usb_;
  InstanceLock lock_;
  std::atomic<bool> heldElsewhere_{false};
  WorkingSet devices_;
  FactoryPanel panel_;
  PanelWindow panelWindow_;
  mutable std::mutex runningMutex_;  // guards running_ and workers_
  std::shared_ptr<RunningEngine> running_;
  std::unique_ptr<Workers> workers_;
  std::mutex frameHookerMutex_;  // guards the pair below, so a pass never reads it torn
  TCameraFrameHooker frameHooker_ = nullptr;
  std::int32_t frameType_ = 0;
  std::atomic<TCameraUSBDeviceHooker> deviceHooker_{nullptr};
};

// The one engine of the process.
Engine& engine();

}  // namespace framegate
