/*
 * Works out which frames a camera has exposed by a given bus time and turns the requested ones
 * into bytes. Until then a frame is only a Capture, its times and settings; render has the light
 * model fill in the pixels. In continuous mode nextStart_ marks how far the schedule has got,
 * while in trigger mode times pass from triggers_ through underway_ to buffer_. The first advance
 * sets epoch_, which render reads, so it must come before a batch that holds frames.
 */
#include "frame_stream.h"

#include <algorithm>
#include <chrono>

namespace kvsim::sim {
namespace {

using std::chrono::microseconds;

// The shortest frame period of each camera type: the sensor's readout.
constexpr int kReadoutUs[] = {200, 2000, 1000, 4000, 200, 100, 400};

// Frames the camera can hold: its answers to the ready query stay below the
// values that the engine takes for a full buffer.
constexpr std::size_t kBufferFrames = 218;
constexpr std::size_t kType5BufferFrames = 4096;

// Type-5 batches end on a whole 512-byte packet.
constexpr std::size_t kType5BatchUnit = 512;

constexpr std::uint8_t kStrayByte = 0x5A;

}  // namespace

FrameStream::FrameStream(int cameraType)
    : cameraType_(cameraType), depth_(cameraType == 5 ? kType5BufferFrames : kBufferFrames), light_(cameraType) {}

FrameStream::Timing FrameStream::timingOf(const CameraSettings& s) {
  return {s.exposureSteps, s.workMode, s.frameTimeUs, s.burstCount, s.burstFrameTimeUs, s.bitMode};
}

// Type 1 reads out in 2000 us, so a 500 us exposure still gives one frame every 2 ms. The clamp
// keeps the table index in range for an unknown camera type.
Clock::duration FrameStream::framePeriod(const CameraSettings& settings) const {
  const int exposureUs = settings.exposureSteps * exposureStepUs(cameraType_);
  const int frameTimeUs = cameraType_ == 5 ? static_cast<int>(settings.frameTimeUs) : 0;
  const int readoutUs = kReadoutUs[static_cast<std::size_t>(std::clamp(cameraType_, 0, 6))];
  return microseconds(std::max({exposureUs, frameTimeUs, readoutUs}));
}

FrameStream::Capture FrameStream::capture(const CameraSettings& settings, Clock::time_point start,
                                          bool triggered) const {
  return {start, start + framePeriod(settings), settings.exposureSteps, settings.gains, triggered, triggerCount_};
}

void FrameStream::keep(const Capture& capture) {
  // A full buffer loses the new frame.
  if (buffer_.size() < depth_) buffer_.push_back(capture);
}

// A trigger starts a burst in trigger mode; in continuous mode it is ignored.
void FrameStream::fire(const CameraSettings& settings, Clock::time_point at) {
  if (settings.workMode != 1) return;
  // All frames of one burst carry the same count, because capture copies it after this step.
  ++triggerCount_;
  const Clock::duration spacing =
      std::max<Clock::duration>(microseconds(settings.burstFrameTimeUs), framePeriod(settings));
  // A burst count of 0 still exposes one frame.
  const int frames = std::max<int>(settings.burstCount, 1);
  for (int j = 0; j < frames; ++j) {
    // A burst that overlaps the last one queues behind it: with a 2 ms period, three frames from 0
    // ms end at 6 ms, so a trigger at 3 ms exposes from 6 ms. This also keeps underway_ in time
    // order.
    const Capture next = capture(settings, std::max(at + j * spacing, busyUntil_), true);
    underway_.push_back(next);
    busyUntil_ = next.end;
  }
}

void FrameStream::advance(const CameraSettings& settings, Clock::time_point now) {
  if (!epoch_) {
    epoch_ = now;
    timing_ = timingOf(settings);
    nextStart_ = now;
    busyUntil_ = now;
  }
  // Due triggers fire before underway_ is emptied, so a burst that is already over reaches the
  // buffer in this same call.
  const auto due = std::upper_bound(triggers_.begin(), triggers_.end(), now);
  for (auto t = triggers_.begin(); t != due; ++t) fire(settings, *t);
  triggers_.erase(triggers_.begin(), due);
  while (!underway_.empty() && underway_.front().end <= now) {
    keep(underway_.front());
    underway_.pop_front();
  }
  if (settings.workMode != 0) return;
  const Clock::duration period = framePeriod(settings);
  // takeBatch may have moved nextStart_ beyond now; returning here keeps the division below from
  // going negative and turning into a huge unsigned count.
  if (now < nextStart_ + period) return;
  // Worked out at once, however long the camera was left alone.
  const auto finished = static_cast<std::size_t>((now - nextStart_) / period);
  // Frames that find no room are lost, yet the schedule still passes them. With a 2 ms period and
  // nextStart_ at 0, a call at 7 ms finishes three frames and moves nextStart_ to 6 ms, even if
  // only one fitted.
  const std::size_t kept = std::min(finished, depth_ - buffer_.size());
  for (std::size_t j = 0; j < kept; ++j)
    keep(capture(settings, nextStart_ + static_cast<Clock::rep>(j) * period, false));
  nextStart_ += static_cast<Clock::rep>(finished) * period;
}

void FrameStream::settle(const CameraSettings& settings, std::uint32_t softTriggers, Clock::time_point now) {
  const Timing timing = timingOf(settings);
  if (timing != timing_) {
    // Frames of the old width would put the host out of step, and frames of
    // the other work mode would pass for frames of this one (in trigger mode
    // the camera sends only what a trigger exposed).
    if (timing.bitMode != timing_.bitMode || timing.workMode != timing_.workMode) {
      buffer_.clear();
      underway_.clear();
    }
    nextStart_ = now;
    timing_ = timing;
  }
  // Serving a soft trigger only queues its time; the next advance fires it. Comparing with !=
  // keeps working when the 32-bit count wraps.
  for (; softTriggersServed_ != softTriggers; ++softTriggersServed_) trigger(now);
}

void FrameStream::trigger(Clock::time_point at) {
  // Insertion keeps the list sorted, as the search in advance and the use of front() in
  // forgetOldScenes require.
  triggers_.insert(std::upper_bound(triggers_.begin(), triggers_.end(), at), at);
}

// epoch_, triggerCount_ and softTriggersServed_ stay, so trailer times and counts run on and
// served soft triggers do not fire again.
void FrameStream::clear(Clock::time_point now) {
  buffer_.clear();
  underway_.clear();
  triggers_.clear();
  nextStart_ = now;
  busyUntil_ = now;
}

FrameStream::Batch FrameStream::takeBatch(std::size_t count, const CameraSettings& settings, Clock::time_point now) {
  count = std::min(count, depth_);
  taking_.clear();
  for (; taking_.size() < count && !buffer_.empty(); buffer_.pop_front()) taking_.push_back(buffer_.front());
  Clock::time_point readyAt = now;
  while (taking_.size() < count) {
    Capture next{};
    if (settings.workMode == 0) {
      next = capture(settings, nextStart_, false);
      // Taking a future frame moves the schedule, so advance won't produce it again. With a 2 ms
      // period, nextStart_ at 10 ms and an empty buffer, a request for two frames at 11 ms is
      // ready at 14 ms.
      nextStart_ = next.end;
    } else if (!underway_.empty()) {
      next = underway_.front();
      underway_.pop_front();
    } else {
      break;
    }
    readyAt = std::max(readyAt, next.end);
    taking_.push_back(next);
  }
  render(taking_, settings);
  // Must follow render, which still needs the scenes of the frames just taken.
  forgetOldScenes();
  return {bytes_, readyAt, taking_.size()};
}

void FrameStream::forgetOldScenes() {
  Clock::time_point oldest = nextStart_;
  if (!buffer_.empty()) oldest = std::min(oldest, buffer_.front().start);
  if (!underway_.empty()) oldest = std::min(oldest, underway_.front().start);
  if (!triggers_.empty()) oldest = std::min(oldest, triggers_.front());
  light_.forgetScenesBefore(oldest);
}

void FrameStream::render(std::span<const Capture> captures, const CameraSettings& settings) {
  const FrameShape shape = frameShape(cameraType_, settings.bitMode);
  std::size_t total = misalign_ + captures.size() * shape.bytes;
  // Rounds up to whole units, 1000 bytes to 1024 for instance; the padding is the zeros from
  // assign.
  if (cameraType_ == 5) total = (total + kType5BatchUnit - 1) / kType5BatchUnit * kType5BatchUnit;
  bytes_.assign(captures.empty() ? 0 : total, 0);
  if (captures.empty()) return;
  std::fill_n(bytes_.begin(), misalign_, kStrayByte);

  if (sent_.size() < captures.size()) sent_.resize(captures.size());
  const int stepUs = exposureStepUs(cameraType_);
  for (std::size_t k = 0; k < captures.size(); ++k) {
    const Capture& c = captures[k];
    FrameContent& frame = sent_[k];
    light_.render(c.start, static_cast<double>(c.exposureSteps) * stepUs, shape, frame);
    // The trailer keeps the low 16 bits of the milliseconds since epoch_, so 70000 ms is sent as
    // 4464.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(c.start - *epoch_).count();
    frame.trailer = {c.exposureSteps,
                     static_cast<std::uint16_t>(ms),
                     static_cast<std::uint16_t>(c.triggered ? 1 : 0),
                     c.triggerCount,
                     c.gains[0],
                     c.gains[1],
                     c.gains[2]};
    encodeFrame(cameraType_, settings.bitMode, frame,
                std::span(bytes_).subspan(misalign_ + k * shape.bytes, shape.bytes));
  }
  sentCount_ = captures.size();
  misalign_ = 0;
}

}  // namespace kvsim::sim
