/*
 * Turns settings into camera commands and remembers per device what was last queued. A setter
 * builds a small batch and passes it to queue, which takes the device's slot lock; queueLocked
 * then puts the batch into the command queue and, on success, lets the setter's callback update
 * the slot. The grab thread is signalled after the lock is released. SetToCamera takes the lock
 * itself, because its batch is built from the slot.
 */
#include "image_ctl_manager.h"

#include "camera_types.h"

namespace framegate {
namespace {

// Device numbers start at 1, so device 8 has index 7. Device 0 would wrap to a huge index, which
// the array accesses here do not check.
std::size_t at(std::int32_t dev) { return static_cast<std::size_t>(dev - 1); }

// Up to five commands that go into a queue together.
class CommandBatch {
 public:
  CommandBatch& add(const ep1::Command& command) {
    // A sixth command makes at() throw instead of writing past the array.
    commands_.at(size_++) = toUsbCommand(command);
    return *this;
  }
  // The span points into this batch, so the batch must outlive its use. A temporary built inside a
  // call to queue lives until that call has returned.
  std::span<const TUSBCommand> commands() const { return {commands_.data(), size_}; }

 private:
  std::array<TUSBCommand, 5> commands_{};
  std::size_t size_ = 0;
};

// What sends a whole settings record to a camera of this type.
CommandBatch settingCommands(int cameraType, const TFrameSetting& setting) {
  // With bit mode and gains both sent, the batch is exactly full: bit mode, exposure, gains and
  // two GPIO commands make five. Frame time is not among them, although the slot records it.
  const CameraTraits& traits = traitsOf(cameraType);
  CommandBatch batch;
  if (traits.bitMode == Support::Sent) batch.add(ep1::bitMode(setting.BitMode));
  batch.add(ep1::exposureTime(setting.ExposureTime, traits.exposureStepUs));
  if (traits.gains == Support::Sent) batch.add(ep1::gains(setting.RedGain, setting.GreenGain, setting.BlueGain));
  batch.add(ep1::gpioConfig(setting.GpioConfig)).add(ep1::gpioOutput(setting.GpioOutput));
  return batch;
}

}  // namespace

TImageCtlManager::TImageCtlManager(const WorkingSet& devices, CommandQueues& queues, EngineEvents& events,
                                   const timeouts::HostWaits& waits)
    : devices_(devices), queues_(queues), events_(events), waits_(waits) {
  // Only the slots are filled here; no command is queued.
  for (std::int32_t dev = 1; dev <= kMaxDevices; ++dev) {
    const CameraTraits& traits = traitsOf(typeOf(dev));
    const std::uint8_t gain = traits.initialGain;
    ImageCtl[at(dev)] = TFrameSetting{1,
                                      devices_.slot(dev).timingClass,
                                      1000,
                                      255,
                                      0,
                                      gain,
                                      gain,
                                      gain,
                                      static_cast<std::uint8_t>(traits.onlySixteenBit ? 16 : 8),
                                      0};
  }
}

template <class Update>
std::optional<std::uint32_t> TImageCtlManager::queueLocked(std::int32_t dev, std::span<const TUSBCommand> commands,
                                                           Update update) {
  std::uint32_t ticket = 0;
  // The counter moves on only when the batch is queued. With 7 as the last ticket, a read is
  // queued under 8; if there is no room, 7 stays and the next read tries 8 again. Counting from 1
  // leaves 0 free to mean no read.
  const std::uint32_t next = lastGpioTicket_[at(dev)] + 1;
  // The wait for room runs with the slot lock held, so other setters and GetFrameSetting for this
  // device wait as well.
  const bool queued = queues_[at(dev)].ElementsUsedPutWithin(
      commands.size(), waits_.commandQueueRoom, [&](std::size_t k, QueuedCommand& record) {
        record.command = commands[k];
        const bool isRead = commands[k].CommandID == static_cast<std::uint8_t>(Opcode::GpioRead);
        record.gpioTicket = isRead ? next : 0;
        if (isRead) ticket = next;
      });
  if (!queued) return std::nullopt;
  if (ticket != 0) lastGpioTicket_[at(dev)] = ticket;
  update(ImageCtl[at(dev)]);
  return ticket;
}

template <class Update>
std::optional<std::uint32_t> TImageCtlManager::queue(std::int32_t dev, std::span<const TUSBCommand> commands,
                                                     Update update) {
  std::optional<std::uint32_t> ticket;
  {
    std::lock_guard guard(slotLocks_[at(dev)]);
    ticket = queueLocked(dev, commands, update);
  }
  // Tests whether there is a ticket, not its value: a batch without a GPIO read yields 0 and must
  // still wake the grab thread.
  if (ticket) events_.signal(EngineEvent::PelvarCommandQueueEvent);
  return ticket;
}

bool TImageCtlManager::queue(std::int32_t dev, const ep1::Command& command) {
  // The empty callback leaves the slot as it was, so settings sent this way are not repeated by
  // SetToCamera.
  return queue(dev, CommandBatch().add(command).commands(), [](TFrameSetting&) {}).has_value();
}

bool TImageCtlManager::SetExposureTime(std::int32_t dev, std::int32_t exposureUs, bool storeDataConfig) {
  CommandBatch batch;
  const int step = traitsOf(typeOf(dev)).exposureStepUs;
  batch.add(ep1::exposureTime(exposureUs, step));
  // Sharing a batch with the exposure keeps another setter's command from getting between the two.
  if (storeDataConfig) batch.add(ep1::storeConfig(ep1::Store::Data));
  // The slot gets the value exposureSentUs works out for this camera's step, not the requested
  // one.
  return queue(dev, batch.commands(), [&](TFrameSetting& s) { s.ExposureTime = ep1::exposureSentUs(exposureUs, step); })
      .has_value();
}

bool TImageCtlManager::SetFrameTime(std::int32_t dev, std::int32_t frameTimeUs) {
  if (!traitsOf(typeOf(dev)).frameTime) return true;
  return queue(dev, CommandBatch().add(ep1::frameTime(frameTimeUs)).commands(),
               [&](TFrameSetting& s) { s.FrameTime = ep1::frameTimeSentUs(frameTimeUs); })
      .has_value();
}

bool TImageCtlManager::SetBitMode(std::int32_t dev, std::uint8_t bits) {
  // The slot stays unchanged too, so GetFrameSetting goes on reporting the earlier bit mode.
  if (traitsOf(typeOf(dev)).bitMode != Support::Sent) return true;
  return queue(dev, CommandBatch().add(ep1::bitMode(bits)).commands(), [&](TFrameSetting& s) { s.BitMode = bits; })
      .has_value();
}

bool TImageCtlManager::SetGains(std::int32_t dev, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  if (traitsOf(typeOf(dev)).gains != Support::Sent) return true;
  return queue(dev, CommandBatch().add(ep1::gains(red, green, blue)).commands(),
               [&](TFrameSetting& s) {
                 s.RedGain = red;
                 s.GreenGain = green;
                 s.BlueGain = blue;
               })
      .has_value();
}

bool TImageCtlManager::queueIfType(std::int32_t dev, bool typeTakesIt, const ep1::Command& command) {
  return !typeTakesIt || queue(dev, command);
}

bool TImageCtlManager::SetCalVoltage(std::int32_t dev, std::uint16_t voltage) {
  const int type = typeOf(dev);
  return queueIfType(dev, type == 2 || type == 4, ep1::calVoltage(voltage));
}

bool TImageCtlManager::SetCalVoltage2(std::int32_t dev, std::uint16_t voltage) {
  return queueIfType(dev, typeOf(dev) == 4, ep1::calVoltage2(voltage));
}

bool TImageCtlManager::SetAD9949Timing(std::int32_t dev, std::uint8_t shp, std::uint8_t shd, std::uint8_t dout) {
  return queueIfType(dev, typeOf(dev) == 5, ep1::sensorTimingShp(shp, shd, dout));
}

bool TImageCtlManager::SetAD9949Timing2(std::int32_t dev, std::uint8_t rg, std::uint8_t h1, std::uint8_t h3) {
  return queueIfType(dev, typeOf(dev) == 5, ep1::sensorTimingRg(rg, h1, h3));
}

bool TImageCtlManager::SetWorkMode(std::int32_t dev, bool externalTrigger) {
  return queue(dev, ep1::workMode(externalTrigger));
}

bool TImageCtlManager::SetSoftTrigger(std::int32_t dev) { return queue(dev, ep1::softTrigger()); }

bool TImageCtlManager::SetTriggerBurstCount(std::int32_t dev, std::uint16_t count) {
  return queue(dev, ep1::triggerBurstCount(count));
}

bool TImageCtlManager::SetTriggerBurstFrameTime(std::int32_t dev, std::int32_t frameTimeUs) {
  return queue(dev, ep1::triggerBurstFrameTime(frameTimeUs));
}

bool TImageCtlManager::SetGpioConfig(std::int32_t dev, std::uint8_t directions) {
  return queue(dev, CommandBatch().add(ep1::gpioConfig(directions)).commands(),
               [&](TFrameSetting& s) { s.GpioConfig = directions; })
      .has_value();
}

std::optional<std::uint32_t> TImageCtlManager::SetGpioByteAndRead(std::int32_t dev, std::uint8_t outputs) {
  // The read is queued behind the write, so the inputs are sampled after the new outputs were
  // sent.
  return queue(dev, CommandBatch().add(ep1::gpioOutput(outputs)).add(ep1::gpioRead()).commands(),
               [&](TFrameSetting& s) { s.GpioOutput = outputs; });
}

bool TImageCtlManager::SetToCamera(std::int32_t dev) {
  bool queued = false;
  {
    // Built under the lock, so that no setter slips between reading and sending the slot.
    std::lock_guard guard(slotLocks_[at(dev)]);
    const CommandBatch batch = settingCommands(typeOf(dev), ImageCtl[at(dev)]);
    // The slot already holds these values, so there is nothing to update.
    queued = queueLocked(dev, batch.commands(), [](TFrameSetting&) {}).has_value();
  }
  if (queued) events_.signal(EngineEvent::PelvarCommandQueueEvent);
  return queued;
}

bool TImageCtlManager::SetFrameSetting(std::int32_t dev, const TFrameSetting& setting) {
  return queue(dev, settingCommands(typeOf(dev), setting).commands(),
               [&](TFrameSetting& s) {
                 // The whole record is kept, even fields for which this camera type gets no
                 // command; then the exposure is replaced by the value as sent.
                 s = setting;
                 s.ExposureTime = ep1::exposureSentUs(setting.ExposureTime, traitsOf(typeOf(dev)).exposureStepUs);
               })
      .has_value();
}

TFrameSetting TImageCtlManager::GetFrameSetting(std::int32_t dev) const {
  // The copy is made under the lock, so it never shows a half-written record.
  std::lock_guard guard(slotLocks_[at(dev)]);
  return ImageCtl[at(dev)];
}

}  // namespace framegate
