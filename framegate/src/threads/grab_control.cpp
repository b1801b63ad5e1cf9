/*
 * Changes the grab request as a whole under one mutex, so that a snapshot never mixes two
 * requests.
 */
#include "grab_control.h"

namespace framegate {

void GrabControl::start(std::int32_t frameCount) {
  std::lock_guard guard(mutex_);
  GrabFrame_ = true;
  TargetFrames_ = frameCount;
  CurrentFrames_ = 0;
}

void GrabControl::startFresh(std::int32_t frameCount) {
  std::lock_guard guard(mutex_);
  // Frames of the previous generation are refused from here on, even without a stop in between.
  freshGeneration_ = ++generation_;
  GrabFrame_ = true;
  TargetFrames_ = frameCount;
  CurrentFrames_ = 0;
}

void GrabControl::stop() {
  std::lock_guard guard(mutex_);
  GrabFrame_ = false;
  ++generation_;
}

GrabControl::Snapshot GrabControl::snapshot() const {
  std::lock_guard guard(mutex_);
  return {GrabFrame_, TargetFrames_, CurrentFrames_, generation_.load(), freshGeneration_};
}

}  // namespace framegate
