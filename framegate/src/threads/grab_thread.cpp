#include "grab_thread.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <span>

#include "bulkport.h"
#include "camera_types.h"
#include "engine_timeouts.h"
#include "frame_layouts.h"

namespace framegate {
namespace {

std::size_t at(std::int32_t dev) { return static_cast<std::size_t>(dev - 1); }

// Ready counts with a meaning of their own: a failed query, from a camera
// with a 16-bit or an 8-bit count, and a full frame buffer, after which the
// thread stays on the camera for one more cycle.
constexpr std::uint16_t kWideReplyFailed = 0xFFFF;
constexpr std::uint16_t kNarrowReplyFailed = 255;
constexpr std::uint16_t kWideBufferFull = 4096;
constexpr std::uint16_t kNarrowBufferFull = 218;

// A cycle takes a raw record per frame, and starts only with this many free.
constexpr std::size_t kRawRecordsToStart = 4;

// Type-5 batches end on a whole USB 2.0 high-speed packet.
constexpr int kType5BatchUnit = 512;

int batchBytes(int frames, int frameBytes, int cameraType) {
  const int bytes = frames * frameBytes;
  return cameraType == 5 ? (bytes + kType5BatchUnit - 1) / kType5BatchUnit * kType5BatchUnit : bytes;
}

void nap(RunningEngine& engine, std::chrono::milliseconds duration) { engine.events.nap(duration); }

// The grab buffer: the timing class's entry and 16 words more.
std::size_t grabBufferBytes(int timingClass) {
  const TimingClass& entry = kTimingClasses.at(static_cast<std::size_t>(timingClass));
  return (static_cast<std::size_t>(entry.grabBufferWords) + 16) * sizeof(std::uint16_t);
}

}  // namespace

FrameGrabber::FrameGrabber(RunningEngine& engine, UsbOwner& usb, int minTimingClass)
    : engine_(engine), usb_(usb), DataBuffer(grabBufferBytes(minTimingClass)) {}

FrameGrabber::~FrameGrabber() { join(); }

void FrameGrabber::start() {
  thread_ = std::thread([this] { Execute(); });
  // The highest priority is a privilege on Linux; without it the thread runs at
  // the normal one.
  sched_param priority{};
  priority.sched_priority = sched_get_priority_min(SCHED_RR);
  (void)pthread_setschedparam(thread_.native_handle(), SCHED_RR, &priority);
}

void FrameGrabber::join() {
  if (thread_.joinable()) thread_.join();
}

void FrameGrabber::Execute() {
  SelectFirstActiveDevice();
  switchDevice_ = engine_.grab.CurrentDeviceID == 0;
  while (!engine_.events.stopped()) {
    try {
      pass();
    } catch (...) {
      // Whatever went wrong, the host hears of it and the thread stops all traffic.
      engine_.raiseFault();
    }
  }
}

void FrameGrabber::pass() {
  if (engine_.faulted()) {
    nap(engine_, timeouts::kFaultedNap);
    return;
  }
  if (engine_.pause.serve()) return;

  const bool anyActive = SearchActiveDevices();
  // The processing thread waits while no device is active; frames may be waiting for it.
  if (!engine_.grab.AnyDeviceActive.exchange(anyActive) && anyActive)
    engine_.events.signal(EngineEvent::PelvarProcessedDataQueueEvent);
  if (!anyActive) {
    nap(engine_, timeouts::kNoActiveDeviceNap);
    return;
  }
  // A camera deactivated or lost since the last pass is left at once.
  const std::int32_t current = engine_.grab.CurrentDeviceID;
  if (switchDevice_ || current == 0 || !engine_.isServed(current)) SelectNextActiveDevice();
  const std::int32_t dev = engine_.grab.CurrentDeviceID;

  // Every active camera's commands, so that a GPIO read is answered whichever camera grabs.
  for (std::int32_t d = 1; d <= kMaxDevices && !engine_.faulted(); ++d)
    if (engine_.isServed(d)) engine_.drainCommands(d);
  if (engine_.faulted() || dev == 0) return;

  const GrabControl::Snapshot wanted = engine_.grabControl.snapshot();
  if (wanted.wanted() > 0 && engine_.rawQueue.GetElementAvailableCount() >= kRawRecordsToStart)
    frameCycle(dev);
  else
    engine_.events.waitAny({EngineEvent::PelvarCommandQueueEvent, EngineEvent::PelvarRawDataQueueEvent});
}

bool FrameGrabber::SearchActiveDevices() const { return engine_.devicesServed() > 0; }

void FrameGrabber::open(std::int32_t dev) {
  if (!usb_.select(dev)) engine_.raiseFault();
}

void FrameGrabber::SelectFirstActiveDevice() {
  std::int32_t first = 1;
  while (first <= kMaxDevices && !engine_.isServed(first)) ++first;
  if (first > kMaxDevices) first = 0;
  engine_.grab.CurrentDeviceID = first;
  if (first != 0) open(first);
}

void FrameGrabber::SelectNextActiveDevice() {
  if (engine_.faulted()) return;
  const std::int32_t current = engine_.grab.CurrentDeviceID;
  for (std::int32_t step = 1; step <= kMaxDevices; ++step) {
    const std::int32_t dev = (current + step - 1) % kMaxDevices + 1;
    if (!engine_.isServed(dev)) continue;
    if (dev == current) return;
    engine_.grab.CurrentDeviceID = dev;
    open(dev);
    return;
  }
}

void FrameGrabber::frameCycle(std::int32_t dev) {
  CycleEnd end = CycleEnd::Done;
  {
    // A grab stop waits until the cycle is over; what it then discards, no
    // cycle puts back.
    const Activity::Scope busy(engine_.grabCycle);
    const GrabControl::Snapshot wanted = engine_.grabControl.snapshot();
    if (wanted.wanted() <= 0) return;
    switchDevice_ = true;
    end = readFrames(dev, wanted);
  }
  switch (end) {
    case CycleEnd::NothingReady: nap(engine_, timeouts::kNothingReadyNap); break;
    case CycleEnd::OutOfStep: nap(engine_, timeouts::kAfterResetNap); break;
    case CycleEnd::ReadFailed: loseDevice(dev); break;
    case CycleEnd::Done: break;
  }
}

FrameGrabber::CycleEnd FrameGrabber::readFrames(std::int32_t dev, const GrabControl::Snapshot& wanted) {
  const UsbOwner::Hold hold = usb_.hold(dev);
  if (!hold.selected()) {
    engine_.raiseFault();
    return CycleEnd::Done;
  }
  const auto avail = static_cast<int>(engine_.rawQueue.GetElementAvailableCount());
  const std::uint16_t ready = engine_.QueryReadyCount(dev);
  if (engine_.faulted()) return CycleEnd::Done;
  const bool triggered = engine_.grab.WorkMode[at(dev)] == 1;
  if (ready == 0) {
    leaveOutEarlierFrames(dev, wanted, 0, triggered);
    return CycleEnd::NothingReady;
  }

  const DeviceSlot& slot = engine_.devices.slot(dev);
  const int type = slot.cameraType;
  const int bitMode = slot.bitMode;
  if ((ready == kWideBufferFull || ready == kNarrowBufferFull) && !triggered) switchDevice_ = false;
  if (ready == kWideReplyFailed || (ready == kNarrowReplyFailed && type != 5)) {
    engine_.raiseFault();
    return CycleEnd::Done;
  }
  leaveOutEarlierFrames(dev, wanted, ready, triggered);

  // A type-1 camera in trigger mode is asked for one frame at a time.
  const int frameBytes = frameSizeInBytes(type, bitMode);
  const int frames = std::min(
      {triggered && type == 1 ? 1 : static_cast<int>(ready), avail, wanted.wanted(), framesThatFit(frameBytes, type)});
  if (frames <= 0) return CycleEnd::Done;
  if (!readBatch(type, frames, batchBytes(frames, frameBytes, type)))
    return engine_.events.stopped() ? CycleEnd::Done : CycleEnd::ReadFailed;
  // Frames of a camera deactivated during the read are dropped.
  if (!slot.active) return CycleEnd::Done;
  // Parsed in the mode it was read in, whatever a host has recorded since.
  return parseBatch(dev, {type, bitMode, frames}, wanted.generation);
}

void FrameGrabber::leaveOutEarlierFrames(std::int32_t dev, const GrabControl::Snapshot& wanted, int ready,
                                         bool triggered) {
  if (freshServed_[at(dev)] == wanted.freshGeneration) return;
  freshServed_[at(dev)] = wanted.freshGeneration;
  // In trigger mode nothing is exposed but on a trigger, and a frame not yet
  // ready may belong to a trigger that came after the start.
  framesToDrop_[at(dev)] = ready + (triggered ? 0 : 1);
}

int FrameGrabber::framesThatFit(int frameBytes, int cameraType) const {
  if (frameBytes <= 0) return 0;
  const auto buffer = static_cast<int>(DataBuffer.size());
  int frames = buffer / frameBytes;
  while (frames > 0 && batchBytes(frames, frameBytes, cameraType) > buffer) --frames;
  return frames;
}

bool FrameGrabber::readBatch(int cameraType, int frames, int bytes) {
  const bool wideRequest = traitsOf(cameraType).wideFrameCount;
  int received = 0;
  // Only the first transfer asks the camera for the frames; the request goes
  // out once the read is pending, so none is missed.
  int request = frames;
  while (received < bytes) {
    if (engine_.events.stopped()) return false;
    std::int32_t got = -1;
    std::uint8_t* into = DataBuffer.data() + received;
    if (wideRequest)
      KVBulkInEP2_GetRawData3(into, bytes - received, &got, request);
    else
      KVBulkInEP2_GetRawData2(into, bytes - received, &got, request);
    request = 0;
    if (got < 0) return false;
    received += got;
  }
  return true;
}

FrameGrabber::CycleEnd FrameGrabber::parseBatch(std::int32_t dev, const Batch& batch, std::uint64_t generation) {
  // A type-6 batch in 8-bit mode is read and not parsed.
  const FrameLayout* layout = frameLayout(batch.type, batch.bitMode);
  if (layout == nullptr) return CycleEnd::Done;
  const TimingClass& geometry =
      kTimingClasses.at(static_cast<std::size_t>(engine_.devices.slot(dev).timingClass.load()));
  const ParseOptions options{engine_.OBDarkCompensation, engine_.multiSampling};
  const auto frameBytes = static_cast<std::size_t>(layout->frameBytes);
  for (int k = 0; k < batch.frames; ++k) {
    const auto frame =
        std::span<const std::uint8_t>(DataBuffer).subspan(static_cast<std::size_t>(k) * frameBytes, frameBytes);
    if (isOutOfStep(*layout, frame)) {
      // Types 0 to 4 are reset; types 5 and 6 lose the rest of the batch.
      if (batch.type > 4) return CycleEnd::Done;
      engine_.ExecuteCommand(dev, QueuedCommand{toUsbCommand(ep1::hardwareReset())});
      return CycleEnd::OutOfStep;
    }
    // Exposed before a fresh start.
    if (framesToDrop_[at(dev)] > 0) {
      --framesToDrop_[at(dev)];
      continue;
    }
    TRAWImageData* record = engine_.rawQueue.ElementAvailableGet();
    if (record == nullptr) return CycleEnd::Done;
    parseFrame(*layout, frame, options, record->RawImage.row(0), record->ImageAttachData);
    record->ImageAttachData.CameraID = dev;
    record->ImageRow = geometry.rows;
    record->ImageColumn = geometry.pixelsPerRow;
    record->BitMode = batch.bitMode;
    record->Generation = generation;
    // A grab stopped since the read keeps none of its frames.
    if (!engine_.grabControl.admit(generation, [&] { engine_.rawQueue.ElementUsedPut(record); })) {
      engine_.rawQueue.ElementAvailablePut(record);
      return CycleEnd::Done;
    }
    engine_.events.signal(EngineEvent::PelvarProcessedDataQueueEvent);
  }
  return CycleEnd::Done;
}

void FrameGrabber::loseDevice(std::int32_t dev) {
  engine_.ExecuteCommand(dev, QueuedCommand{toUsbCommand(ep1::hardwareReset())});
  if (!engine_.events.nap(timeouts::kAfterResetNap)) return;
  {
    const UsbOwner::Hold hold = usb_.hold(dev);
    if (hold.selected()) KVReConnectDevice();
  }
  if (!engine_.events.nap(timeouts::kAfterReconnectNap)) return;
  engine_.grab.DeviceExist[at(dev)] = false;
  engine_.raiseFault();
}

}  // namespace framegate
