// The per-device settings slots and the setters that turn settings into
// commands in the devices' queues, for the grab thread to send.
//
// A setter queues all of its commands or none, and writes its slot only when
// they are queued. On a full queue it waits, bounded, for the grab thread to
// send what waits: false means no room came and nothing changed (the host is
// told -2). A setter whose command the device's camera
// type does not take does nothing and succeeds.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

#include "ccdusb.h"
#include "command_queue.h"
#include "engine_events.h"
#include "engine_timeouts.h"
#include "working_set.h"

namespace framegate {

using CommandQueues = std::array<TCommandQueue, kMaxDevices>;

class TImageCtlManager {
 public:
  // Slots start as the camera types of the working set ask.
  TImageCtlManager(const WorkingSet& devices, CommandQueues& queues, EngineEvents& events,
                   const timeouts::HostWaits& waits);

  // Every device number is valid (1..8).
  bool SetExposureTime(std::int32_t dev, std::int32_t exposureUs, bool storeDataConfig);
  bool SetFrameTime(std::int32_t dev, std::int32_t frameTimeUs);
  bool SetBitMode(std::int32_t dev, std::uint8_t bits);
  bool SetGains(std::int32_t dev, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  // The factory panel's calibration voltages (types 2 and 4; 4) and sensor
  // timing phases (type 5).
  bool SetCalVoltage(std::int32_t dev, std::uint16_t voltage);
  bool SetCalVoltage2(std::int32_t dev, std::uint16_t voltage);
  bool SetAD9949Timing(std::int32_t dev, std::uint8_t shp, std::uint8_t shd, std::uint8_t dout);
  bool SetAD9949Timing2(std::int32_t dev, std::uint8_t rg, std::uint8_t h1, std::uint8_t h3);
  bool SetWorkMode(std::int32_t dev, bool externalTrigger);
  bool SetSoftTrigger(std::int32_t dev);
  bool SetTriggerBurstCount(std::int32_t dev, std::uint16_t count);
  bool SetTriggerBurstFrameTime(std::int32_t dev, std::int32_t frameTimeUs);
  bool SetGpioConfig(std::int32_t dev, std::uint8_t directions);
  // Queues the output write and a read of the inputs: the ticket under which
  // the grab thread will publish the answer, or nothing when not queued.
  std::optional<std::uint32_t> SetGpioByteAndRead(std::int32_t dev, std::uint8_t outputs);
  // Sends the whole slot again: bit mode, exposure, gains and both GPIO bytes.
  bool SetToCamera(std::int32_t dev);
  // Takes all 22 bytes of the record (already checked) and sends them.
  bool SetFrameSetting(std::int32_t dev, const TFrameSetting& setting);
  TFrameSetting GetFrameSetting(std::int32_t dev) const;

 private:
  // Queues the batch and applies `update` to the slot: nothing when the queue
  // has no room; otherwise the ticket of the batch's GPIO read (0 for none).
  template <class Update>
  std::optional<std::uint32_t> queue(std::int32_t dev, std::span<const TUSBCommand> commands, Update update);
  // The same with the device's slot lock held by the caller; signals nothing.
  template <class Update>
  std::optional<std::uint32_t> queueLocked(std::int32_t dev, std::span<const TUSBCommand> commands, Update update);
  bool queue(std::int32_t dev, const ep1::Command& command);
  bool queueIfType(std::int32_t dev, bool typeTakesIt, const ep1::Command& command);
  int typeOf(std::int32_t dev) const { return devices_.slot(dev).cameraType; }

  const WorkingSet& devices_;
  CommandQueues& queues_;
  EngineEvents& events_;
  const timeouts::HostWaits& waits_;
  // One lock per device orders its enqueues and guards its slot and tickets,
  // so that a slot always shows what was queued last.
  mutable std::array<std::mutex, kMaxDevices> slotLocks_;
  std::array<TFrameSetting, kMaxDevices> ImageCtl{};
  std::array<std::uint32_t, kMaxDevices> lastGpioTicket_{};
};

}  // namespace framegate
