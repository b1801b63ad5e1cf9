/*
 * Hands one frame from the processing thread to the host through a single buffer, with one flag
 * under one mutex as the whole protocol. A request raises the flag, serving a matching frame
 * lowers it, and finish reads a lowered flag as success, so its answer means something only after
 * a request.
 */
#include "current_frame.h"

#include <algorithm>

namespace framegate {
namespace {

// The gain words that follow the seven common header words, by camera type;
// the pixels start after them.
std::size_t writeGains(std::uint16_t* out, const TProcessedDataProperty& p, int cameraType) {
  const auto low = [](std::int32_t value) { return static_cast<std::uint16_t>(value); };
  switch (cameraType) {
    case 3:
      out[0] = low(p.RedGain);
      out[1] = low(p.GreenGain);
      out[2] = low(p.BlueGain);
      return 3;
    case 4: out[0] = low(p.RedGain); return 1;
    case 5:
    case 6:
      out[0] = low(p.RedGain);
      out[1] = low(p.GreenGain);
      return 2;
    // The other types still get one zero word, so their pixels start at word 8, as for type 4.
    default: out[0] = 0; return 1;
  }
}

}  // namespace

void CurrentFrameRequest::request(std::int32_t dev) {
  std::lock_guard guard(mutex_);
  pending_ = true;
  device_ = dev;
}

bool CurrentFrameRequest::pending() const {
  std::lock_guard guard(mutex_);
  return pending_;
}

bool CurrentFrameRequest::finish() {
  std::lock_guard guard(mutex_);
  const bool served = !pending_;
  pending_ = false;
  return served;
}

void CurrentFrameRequest::serve(const TProcessedData& frame, int cameraType) {
  std::lock_guard guard(mutex_);
  const TProcessedDataProperty& p = frame.ImageProperty;
  // A frame of another camera leaves the request waiting.
  if (!pending_ || p.CameraID != device_) return;
  std::uint16_t* out = buffer_.get();
  const std::int32_t header[] = {
      p.CameraID,      p.ExposureTime,           p.TimeStamp, p.TriggerOccurred, p.TriggerEventCount,
      p.OverSaturated, p.LightShieldAverageValue};
  std::size_t at = 0;
  for (std::int32_t field : header) out[at++] = static_cast<std::uint16_t>(field);
  at += writeGains(out + at, p, cameraType);
  const auto columns = std::min(static_cast<std::size_t>(std::max(frame.ImageColumn, 0)), frame.ImageData.stride);
  // Only whole rows are copied: with 8 header words and 1000 columns, 32 rows end at word 32008
  // and a 33rd would pass 32768.
  for (std::int32_t r = 0; r < frame.ImageRow && at + columns <= kWords; ++r) {
    const auto row = frame.ImageData.row(static_cast<std::size_t>(r));
    std::copy_n(row.begin(), columns, out + at);
    at += columns;
  }
  pending_ = false;
}

}  // namespace framegate
