#include "processing_thread.h"

#include <algorithm>

#include "frame_layouts.h"

namespace framegate {
namespace {

// The processed queue keeps one record spare.
constexpr std::size_t kProcessedRecordsToConvert = 2;

TProcessedDataProperty propertyOf(const TImageAttachData& a) {
  return {a.CameraID,
          a.ExposureTime,
          a.TimeStamp,
          a.TriggerOccurred,
          a.TriggerEventCount,
          a.OverSaturated,
          a.LightShieldAverageValue,
          a.RedGain,
          a.GreenGain,
          a.BlueGain};
}

}  // namespace

void ProcessData(const TRAWImageData& raw, TProcessedData& processed, int cameraType) {
  processed.ImageRow = raw.ImageRow;
  processed.ImageColumn = raw.ImageColumn;
  processed.ImageProperty = propertyOf(raw.ImageAttachData);
  processed.Generation = raw.Generation;
  if (cameraType == 5) {
    const int saturated =
        unpackPackedRow(raw.RawImage.row(0), raw.BitMode, raw.ImageColumn, processed.ImageData.row(0));
    if (saturated >= 10) processed.ImageProperty.OverSaturated = 1;
    return;
  }
  const auto columns = std::min({static_cast<std::size_t>(std::max(raw.ImageColumn, 0)), raw.RawImage.stride,
                                 processed.ImageData.stride});
  for (std::int32_t r = 0; r < raw.ImageRow; ++r) {
    const auto row = static_cast<std::size_t>(r);
    std::copy_n(raw.RawImage.row(row).begin(), columns, processed.ImageData.row(row).begin());
  }
}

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
    engine_.processedQueue.ElementUsedPut(processed);
    // Only once the frame is queued, so that the pass it triggers finds it.
    posted_();
  }
  engine_.rawQueue.ElementAvailablePut(raw);
  engine_.events.signal(EngineEvent::PelvarRawDataQueueEvent);
  return true;
}

}  // namespace framegate
