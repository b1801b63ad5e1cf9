#include "processing_thread.h"

namespace framegate {
namespace {

// The processed queue keeps one record spare.
constexpr std::size_t kProcessedRecordsToConvert = 2;

}  // namespace

ProcessedDataThread::~ProcessedDataThread() { join(); }

void ProcessedDataThread::start() {
  thread_ = std::thread([this] { Execute(); });
}

void ProcessedDataThread::join() {
  if (thread_.joinable()) thread_.join();
}

void ProcessedDataThread::Execute() {
  while (!engine_.events.stopped()) {
    try {
      if (!convertNext()) engine_.events.waitAny({EngineEvent::PelvarProcessedDataQueueEvent});
    } catch (...) {
      // A record that does not fit its queue's arrays: the host hears of it as a device fault.
      engine_.raiseFault();
      engine_.events.waitAny({EngineEvent::PelvarProcessedDataQueueEvent});
    }
  }
}

bool ProcessedDataThread::convertNext() {
  // Inside before the checks: a grab stop that turns decoding off and then
  // waits for the conversion either waits for this one or is seen by it.
  const Activity::Scope busy(engine_.conversion);
  if (!engine_.grab.AnyDeviceActive || !engine_.FrameDecode) return false;
  if (engine_.rawQueue.GetElementUsedCount() == 0 ||
      engine_.processedQueue.GetElementAvailableCount() < kProcessedRecordsToConvert)
    return false;
  TRAWImageData* raw = engine_.rawQueue.ElementUsedGet();
  if (raw == nullptr) return false;
  if (engine_.grabControl.isCurrent(raw->Generation)) {
    TProcessedData* processed = engine_.processedQueue.ElementAvailableGet();
    const int type = engine_.devices.slot(raw->ImageAttachData.CameraID).cameraType;
    ProcessData(*raw, *processed, type);
    engine_.currentFrame.serve(*processed, type);
    // Not after a stop that came during the conversion: that stop may not
    // have waited for it.
    if (engine_.grabControl.putIfCurrent(raw->Generation, [&] { engine_.processedQueue.ElementUsedPut(processed); }))
      // Only once the frame is queued, so that the pass it triggers finds it.
      posted_();
    else
      engine_.processedQueue.ElementAvailablePut(processed);
  }
  engine_.rawQueue.ElementAvailablePut(raw);
  engine_.events.signal(EngineEvent::PelvarRawDataQueueEvent);
  return true;
}

}  // namespace framegate
