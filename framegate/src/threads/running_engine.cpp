#include "running_engine.h"

#include <algorithm>

#include "camera_types.h"
#include "engine_timeouts.h"
#include "setting_rules.h"

namespace framegate {
namespace {

std::size_t at(std::int32_t dev) { return static_cast<std::size_t>(dev - 1); }

}  // namespace

TimingClassRange timingClassRange(const WorkingSet& devices) {
  TimingClassRange range{4, 0};
  for (std::int32_t dev = 1; dev <= kMaxDevices; ++dev) {
    if (!devices.slot(dev).inWorkingSet) continue;
    const int timingClass = devices.slot(dev).timingClass;
    range.MinTimingClass = std::min(range.MinTimingClass, timingClass);
    range.MaxTimingClass = std::max(range.MaxTimingClass, timingClass);
  }
  return range;
}

RunningEngine::RunningEngine(WorkingSet& workingSet, UsbOwner& usb)
    : devices(workingSet),
      queueSize(
          frameQueueSize(timingClassRange(workingSet).MinTimingClass, timingClassRange(workingSet).MaxTimingClass)),
      usb_(usb) {
  for (std::int32_t dev = 1; dev <= kMaxDevices; ++dev) {
    grab.DeviceExist[at(dev)] = dev <= devices.ownDeviceCount();
    // The slot of a camera that knows only 16 bits says 16; so does the engine's record.
    if (devices.slot(dev).inWorkingSet && traitsOf(devices.slot(dev).cameraType).onlySixteenBit)
      devices.slot(dev).bitMode = 16;
  }
  grab.AnyDeviceActive = devicesServed() > 0;
}

RunningEngine::~RunningEngine() { stop(); }

void RunningEngine::stop() {
  events.stop();
  pause.stop();
  gpio.interrupt();
  closeCommandQueues();
}

void RunningEngine::raiseFault() {
  grab.USBReInitializeNeeded = true;
  pause.fault();
  gpio.interrupt();
  closeCommandQueues();
}

void RunningEngine::closeCommandQueues() {
  for (TCommandQueue& queue : commandQueues) queue.close();
}

void RunningEngine::drainCommands(std::int32_t dev) {
  TCommandQueue& queue = commandQueues[at(dev)];
  // Only what waits now: a host that keeps queueing must not keep the grab
  // thread from its pause requests and frames.
  for (std::size_t waiting = queue.GetElementUsedCount(); waiting > 0; --waiting) {
    if (faulted() || events.stopped()) return;
    QueuedCommand* command = queue.ElementUsedGet();
    if (command == nullptr) return;
    ExecuteCommand(dev, *command);
    queue.CommandSent(command);
  }
}

void RunningEngine::ExecuteCommand(std::int32_t dev, const QueuedCommand& queued) {
  currentFrameCnt = 0;
  const TUSBCommand& command = queued.command;
  const auto opcode = static_cast<Opcode>(command.CommandID);
  const bool hasReply = opcode == Opcode::ReadyCount || opcode == Opcode::GpioRead;
  const auto reply = usb_.exchange(dev, wireBytes(command), hasReply ? ReplyExpected::Yes : ReplyExpected::No);
  if (!reply) {
    raiseFault();
    return;
  }
  switch (opcode) {
    case Opcode::WorkMode: grab.WorkMode[at(dev)] = command.Data[0]; break;
    case Opcode::BitMode:
      // Frames are sized from this record, so it changes when the camera is told.
      devices.slot(dev).bitMode = command.Data[0];
      break;
    case Opcode::ReadyCount: {
      // A reply too short to hold the count is no count at all.
      const auto count = ep1::decodeReadyCount(reply->bytes(), traitsOf(devices.slot(dev).cameraType).wideFrameCount);
      if (count)
        currentFrameCnt = *count;
      else
        raiseFault();
      break;
    }
    case Opcode::GpioRead: {
      const auto inputs = ep1::decodeGpioInputs(reply->bytes());
      if (inputs)
        gpio.publish(dev, queued.gpioTicket, *inputs);
      else
        raiseFault();
      break;
    }
    default: break;
  }
}

std::uint16_t RunningEngine::QueryReadyCount(std::int32_t dev) {
  QueuedCommand query;
  query.command = toUsbCommand(ep1::readyCount());
  ExecuteCommand(dev, query);
  return currentFrameCnt;
}

bool RunningEngine::isServed(std::int32_t dev) const { return devices.slot(dev).active && grab.DeviceExist[at(dev)]; }

int RunningEngine::devicesServed() const {
  int served = 0;
  for (std::int32_t dev = 1; dev <= kMaxDevices; ++dev) served += isServed(dev) ? 1 : 0;
  return served;
}

std::optional<std::uint8_t> RunningEngine::setGpioInOut(std::int32_t dev, std::uint8_t outputs) {
  // The grab thread visits only active, present devices, and none once faulted:
  // a read anywhere else could never be answered.
  if (faulted() || !isServed(dev)) return std::nullopt;
  const int served = devicesServed();
  const auto ticket = imageCtl.SetGpioByteAndRead(dev, outputs);
  if (!ticket) return std::nullopt;
  return gpio.wait(dev, *ticket, hostWaits.gpioReadPerDevice * served);
}

bool RunningEngine::setBitMode(std::int32_t dev, std::int32_t bits) {
  const std::uint8_t mode = rules::bitModeFor(devices.slot(dev).cameraType, bits);
  // The engine's record of a camera's mode changes only when the camera is sent
  // the command (ExecuteCommand): one that is sent none keeps sending its frames
  // as before, and they must still be read in that layout.
  bool allQueued = true;
  for (std::int32_t i = 1; i <= kMaxDevices; ++i) {
    if (!devices.slot(i).inWorkingSet) continue;
    allQueued &= imageCtl.SetBitMode(i, rules::bitModeFor(devices.slot(i).cameraType, mode));
  }
  return allQueued;
}

bool RunningEngine::setFrameSetting(std::int32_t dev, const TFrameSetting& setting) {
  const int type = devices.slot(dev).cameraType;
  TFrameSetting record = setting;
  record.BitMode = rules::bitModeFor(type, setting.BitMode);
  // As with setBitMode, only the slot keeps a mode the camera is not sent.
  return imageCtl.SetFrameSetting(dev, record);
}

}  // namespace framegate
