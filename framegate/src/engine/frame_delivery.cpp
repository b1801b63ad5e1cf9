// Grab start and stop, and the delivery pass that hands processed frames and
// the device fault to the host's hookers: from the delivery source on the
// thread that started the engine, and synchronously inside
// CCDUSB_ManualEnableCallBack, CCDUSB_GetCurrentFrame and CCDUSB_StopFrameGrab.
//
// A hooker may call any of the interface functions, the engine stop included:
// a pass holds the running engine while it runs, takes and puts each record
// in a locked step of its own (the record in the hooker's hands is on neither
// list), and checks its state again after every hooker call.
#include <thread>

#include "engine.h"
#include "engine_timeouts.h"

namespace framegate {
namespace {

// No exception from a host's hooker reaches the engine.
template <class Call>
void callHooker(Call call) noexcept {
  try {
    call();
  } catch (...) {
  }
}

}  // namespace

void Engine::deliveryPass(const std::shared_ptr<RunningEngine>& running, bool wait) {
  std::unique_lock lock(deliveryMutex_, std::defer_lock);
  // The source skips a tick while another thread delivers: that one drains the queue.
  if (wait)
    lock.lock();
  else if (!lock.try_lock())
    return;
  RunningEngine& r = *running;
  if (!isRunning(r)) return;

  if (!r.stopInProgress) {
    r.queueCounters.rawUsed = static_cast<int>(r.rawQueue.GetElementUsedCount());
    r.queueCounters.rawAvailable = static_cast<int>(r.rawQueue.GetElementAvailableCount());
    r.queueCounters.processedUsed = static_cast<int>(r.processedQueue.GetElementUsedCount());
    r.queueCounters.processedAvailable = static_cast<int>(r.processedQueue.GetElementAvailableCount());
  }

  // Taken and cleared before the call, so it fires once per installation.
  if (r.faulted()) {
    if (const TCameraUSBDeviceHooker hooker = deviceHooker_.exchange(nullptr)) {
      callHooker([&] { hooker(0); });
      if (!isRunning(r)) return;
    }
  }

  // While a grab stop drains the queue, frames are discarded whether or not
  // delivery is enabled; no hooker sees them. A pass takes only the frames
  // queued when it began: frames that keep coming while a slow hooker runs
  // are left to the next pass, which the processing thread's wake-up asks
  // for, so the host's loop runs its timers and input in between.
  for (std::size_t queued = r.processedQueue.GetElementUsedCount();
       queued > 0 && (r.deliveryEnabled || r.stopInProgress) && isRunning(r); --queued) {
    TProcessedData* frame = r.processedQueue.ElementUsedGet();
    if (frame == nullptr) break;
    TCameraFrameHooker hooker;
    std::int32_t frameType;
    {
      std::lock_guard guard(frameHookerMutex_);
      hooker = frameHooker_;
      frameType = frameType_;
    }
    const bool deliver =
        hooker != nullptr && r.deliveryEnabled && !r.stopInProgress && r.grabControl.isCurrent(frame->Generation);
    if (deliver) {
      // One thread delivers at a time (the lock above); a pass inside the
      // hooker on that thread puts back what it found.
      const std::thread::id outer = hookerThread_.exchange(std::this_thread::get_id());
      callHooker([&] {
        hooker(frameType, frame->ImageRow, frame->ImageColumn, &frame->ImageProperty, frame->ImageData.row(0).data());
      });
      hookerThread_ = outer;
    }
    r.processedQueue.ElementAvailablePut(frame);
    r.events.signal(EngineEvent::PelvarProcessedDataQueueEvent);
  }
}

void Engine::manualDelivery() {
  if (const auto running = runningEngine()) deliveryPass(running);
}

Result Engine::startFrameGrab(std::int32_t frameCount, bool fresh) {
  const auto running = runningEngine();
  if (!running) return Result::EngineNotRunning;
  RunningEngine& r = *running;
  // A fresh start ends the generation that the frames queued so far carry:
  // wherever they are met they are dropped, so no settling wait is needed.
  if (fresh)
    r.grabControl.startFresh(frameCount);
  else
    r.grabControl.start(frameCount);
  r.FrameDecode = true;
  r.events.signal(EngineEvent::PelvarCommandQueueEvent);
  // The processing thread may have gone idle while decoding was off.
  r.events.signal(EngineEvent::PelvarProcessedDataQueueEvent);
  r.stopInProgress = false;
  r.deliveryEnabled = true;
  if (frameCount == kContinuousGrab) r.events.nap(timeouts::kContinuousStartNap);
  return Result::Success;
}

Result Engine::stopFrameGrab() {
  const auto running = runningEngine();
  if (!running) return Result::EngineNotRunning;
  RunningEngine& r = *running;
  r.stopInProgress = true;
  // From here on neither thread queues a frame of the stopped grab.
  r.grabControl.stop();
  // The settling waits are minimums: a frame cycle or a conversion under way
  // is waited for. Inside the frame hooker, where a single grab ends on the
  // host's GUI thread, nothing waits: what the threads still have in hand is
  // dropped by them.
  const bool settle = hookerThread_.load() != std::this_thread::get_id();
  if (settle) {
    r.events.nap(r.hostWaits.stopGrabSettle);
    r.grabCycle.waitIdle(timeouts::kStopGrabThreadLimit);
  }
  while (TRAWImageData* raw = r.rawQueue.ElementUsedGet()) r.rawQueue.ElementAvailablePut(raw);
  r.FrameDecode = false;
  if (settle) {
    r.events.nap(r.hostWaits.stopGrabSettle);
    r.conversion.waitIdle(timeouts::kStopGrabThreadLimit);
  }
  while (r.processedQueue.GetElementUsedCount() > 0 && isRunning(r)) {
    deliveryPass(running);
    std::this_thread::yield();
  }
  r.stopInProgress = false;
  r.deliveryEnabled = false;
  return Result::Success;
}

std::uint16_t* Engine::currentFrame(std::int32_t dev) {
  const auto running = runningEngine();
  if (!running) return nullptr;
  RunningEngine& r = *running;
  r.currentFrame.request(dev);
  for (int tries = 0; tries < timeouts::kCurrentFrameTries && r.currentFrame.pending(); ++tries) {
    if (!r.events.nap(timeouts::kCurrentFrameNap)) break;
    deliveryPass(running);
  }
  // Served counts, even at the last try; the buffer goes with the engine.
  if (!r.currentFrame.finish() || !isRunning(r)) return nullptr;
  // The frame in the buffer reaches the hooker before the call returns: it is
  // queued once the conversion that served it has ended.
  r.conversion.waitIdle(timeouts::kStopGrabThreadLimit);
  deliveryPass(running);
  if (!isRunning(r)) return nullptr;
  return r.currentFrame.buffer();
}

}  // namespace framegate
