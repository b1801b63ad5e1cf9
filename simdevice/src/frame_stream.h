// The frame side of one simulated camera: when frames are exposed, the buffer
// that holds them until the host asks, and the EP2 batches that answer a
// frame request.
//
// Continuous mode exposes frame after frame, one every frame period: the
// longest of the exposure, the type-5 frame time and the sensor's readout. In
// trigger mode each trigger (soft or external) starts a burst of frames spaced
// by the burst frame time, or by the frame period when that is longer. Frames
// are exposed on the bus clock, worked out when the camera is next asked, so a
// virtual clock needs no sleeping. Pixels are rendered when a frame is sent,
// from the scenes that lit it while it was exposed and the exposure of its
// capture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "light_model.h"
#include "sim_camera.h"
#include "sim_frames.h"

namespace kvsim::sim {

class FrameStream {
 public:
  explicit FrameStream(int cameraType = 1);

  LightModel& light() { return light_; }
  const LightModel& light() const { return light_; }

  // Frames finished by `now` join the buffer. Called before every command, so
  // that they keep the settings they were exposed with.
  void advance(const CameraSettings& settings, Clock::time_point now);
  // Called after every command: a changed exposure, frame time, work mode or
  // burst restarts the exposures at `now`, a changed bit mode or work mode
  // also empties the buffer, and soft triggers not yet served fire at `now`.
  void settle(const CameraSettings& settings, std::uint32_t softTriggers, Clock::time_point now);
  // The external trigger input.
  void trigger(Clock::time_point at);
  // Drops every frame, exposed or under way, and restarts at `now`.
  void clear(Clock::time_point now);

  std::size_t readyCount() const { return buffer_.size(); }

  struct Batch {
    std::span<const std::uint8_t> bytes;  // valid until the next batch
    Clock::time_point readyAt;
    std::size_t frames = 0;
  };
  // Answers a request for `count` frames: the ready ones first, then frames
  // still being exposed, sent when the last of them is done. Fewer when no
  // more are coming (trigger mode).
  Batch takeBatch(std::size_t count, const CameraSettings& settings, Clock::time_point now);

  void misalignNextBatch(std::size_t bytes) { misalign_ = bytes; }
  std::span<const FrameContent> lastBatch() const { return std::span(sent_).first(sentCount_); }

 private:
  struct Capture {
    Clock::time_point start;  // of the exposure
    Clock::time_point end;    // ready to send
    std::uint16_t exposureSteps;
    std::array<std::uint8_t, 3> gains;
    bool triggered;
    std::uint16_t triggerCount;
  };
  // What the schedule of exposures depends on.
  struct Timing {
    std::uint16_t exposureSteps;
    std::uint8_t workMode;
    std::uint32_t frameTimeUs;
    std::uint16_t burstCount;
    std::uint32_t burstFrameTimeUs;
    std::uint8_t bitMode;

    friend bool operator==(const Timing&, const Timing&) = default;
  };

  static Timing timingOf(const CameraSettings& settings);
  Clock::duration framePeriod(const CameraSettings& settings) const;
  Capture capture(const CameraSettings& settings, Clock::time_point start, bool triggered) const;
  void fire(const CameraSettings& settings, Clock::time_point at);
  void keep(const Capture& capture);
  void render(std::span<const Capture> captures, const CameraSettings& settings);
  // Drops the scenes that no frame still to be sent can have seen.
  void forgetOldScenes();

  int cameraType_;
  std::size_t depth_;
  LightModel light_;

  std::optional<Clock::time_point> epoch_;  // the first moment the camera was asked
  Timing timing_{};
  Clock::time_point nextStart_{};            // continuous mode
  Clock::time_point busyUntil_{};            // trigger mode: the end of the last burst
  std::deque<Capture> buffer_;               // exposed, waiting for a request
  std::deque<Capture> underway_;             // triggered, not yet exposed
  std::vector<Clock::time_point> triggers_;  // not yet fired, in time order
  std::uint32_t softTriggersServed_ = 0;
  std::uint16_t triggerCount_ = 0;

  std::size_t misalign_ = 0;
  std::vector<Capture> taking_;
  std::vector<std::uint8_t> bytes_;
  std::vector<FrameContent> sent_;  // grows to the largest batch; the first sentCount_ are the last batch
  std::size_t sentCount_ = 0;
};

}  // namespace kvsim::sim
