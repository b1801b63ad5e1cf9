// The objects that live from engine start to engine stop: the settings slots,
// the command and frame queues, the wake-ups, the pause hand-over, the grab
// control and delivery flags, and the grab thread's state that other threads
// read. It also holds what the grab thread runs for the command path:
// ExecuteCommand and the drain of one device's queue.
//
// Threads: host threads call the setters (through TImageCtlManager), the
// pause and GPIO waits and the grab start and stop; the grab thread calls
// serve, drain and ExecuteCommand; the processing thread and the delivery
// passes take frames off the queues. Every field shared between them is
// atomic or guarded by the named lock of the object that holds it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "activity.h"
#include "command_queue.h"
#include "current_frame.h"
#include "engine_events.h"
#include "engine_timeouts.h"
#include "frame_queues.h"
#include "gpio_reads.h"
#include "grab_control.h"
#include "image_ctl_manager.h"
#include "pause_gate.h"
#include "usb_owner.h"
#include "working_set.h"

namespace framegate {

// What the grab thread keeps that host threads read.
struct GrabState {
  std::atomic<std::int32_t> CurrentDeviceID{0};                   // the device it works on; 0 none
  std::array<std::atomic<bool>, kMaxDevices> DeviceExist{};       // cleared when a device is lost
  std::array<std::atomic<std::uint8_t>, kMaxDevices> WorkMode{};  // as last sent: 0 continuous, 1 trigger
  std::atomic<bool> USBReInitializeNeeded{false};                 // the device fault; no traffic until restart
  std::atomic<bool> AnyDeviceActive{false};                       // some device active and present; converting needs it
};

// The queues' record counts as the last delivery pass saw them, for the
// factory panel's debug page: written by whichever thread runs a pass, read
// by the panel's timer.
struct QueueCounters {
  std::atomic<int> rawUsed{0};
  std::atomic<int> rawAvailable{0};
  std::atomic<int> processedUsed{0};
  std::atomic<int> processedAvailable{0};
};

class RunningEngine {
 public:
  // Sized for the working set as classified. Throws std::bad_alloc when the
  // frame queues do not fit in memory.
  RunningEngine(WorkingSet& devices, UsbOwner& usb);
  ~RunningEngine();
  RunningEngine(const RunningEngine&) = delete;
  RunningEngine& operator=(const RunningEngine&) = delete;

  // Ends every wait of every thread for good; the engine is stopping.
  void stop();

  // Grab thread: sends the commands waiting for dev, oldest first, until they
  // are sent, the device faults or the engine stops.
  void drainCommands(std::int32_t dev);
  // Grab thread: sends one command to dev and takes its reply where it has one.
  void ExecuteCommand(std::int32_t dev, const QueuedCommand& command);
  // Grab thread: the camera's count of frames ready; 0 after a fault.
  std::uint16_t QueryReadyCount(std::int32_t dev);

  // The device fault: set once, never cleared while the engine runs; the waits
  // that need the grab thread give up.
  void raiseFault();
  bool faulted() const { return grab.USBReInitializeNeeded; }

  // Devices that are active and present, so that the grab thread visits them.
  int devicesServed() const;
  bool isServed(std::int32_t dev) const;

  // Host: the GPIO exchange of CCDUSB_SetGPIOInOut; the input pins, or
  // nothing when the grab thread cannot answer.
  std::optional<std::uint8_t> setGpioInOut(std::int32_t dev, std::uint8_t outputs);
  // Host: CCDUSB_SetBitMode once the checks passed: sends the mode to every
  // working-set device whose camera takes it. False when a queue was full.
  bool setBitMode(std::int32_t dev, std::int32_t bits);
  // Host: CCDUSB_SetFrameSetting once the checks passed; false when the
  // device's queue was full.
  bool setFrameSetting(std::int32_t dev, const TFrameSetting& setting);

  WorkingSet& devices;
  GrabState grab;
  EngineEvents events;
  PauseGate pause{events};
  GpioReads gpio;
  timeouts::HostWaits hostWaits;
  CommandQueues commandQueues;
  TImageCtlManager imageCtl{devices, commandQueues, events, hostWaits};
  // Engine-wide parse options of the grab thread: the type-4 dark
  // compensation and the type-6 multi-sampling.
  std::atomic<bool> OBDarkCompensation{false};
  std::atomic<bool> multiSampling{true};
  const FrameQueueSize queueSize;
  TRawImageQueue rawQueue{queueSize};
  TProcessedDataQueue processedQueue{queueSize};

  // Set by the grab start and stop functions.
  GrabControl grabControl;
  std::atomic<bool> FrameDecode{true};       // the processing thread may convert
  std::atomic<bool> deliveryEnabled{false};  // passes hand frames to the frame hooker
  std::atomic<bool> stopInProgress{false};   // a grab stop drains the queues: no hooker call
  // Where a grab stop waits for the threads to finish what they began.
  Activity grabCycle;   // the grab thread is inside a frame cycle
  Activity conversion;  // the processing thread is converting a frame
  CurrentFrameRequest currentFrame;
  QueueCounters queueCounters;

 private:
  // The grab thread frees no more room: setters waiting for it give up.
  void closeCommandQueues();

  UsbOwner& usb_;
  std::uint16_t currentFrameCnt = 0;  // grab thread only
};

// Smallest and largest timing class over the working set (4 and 0 when empty).
struct TimingClassRange {
  int MinTimingClass;
  int MaxTimingClass;
};
TimingClassRange timingClassRange(const WorkingSet& devices);

}  // namespace framegate
