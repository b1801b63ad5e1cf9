// What the grab start and stop functions ask of the grab thread: whether
// frames are wanted, how many, and how many came. Each stop begins a new grab
// generation; every raw and processed frame carries the generation it was
// grabbed in, and one of an earlier generation is dropped wherever it is met,
// so that no frame of a stopped grab reaches the next one.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace framegate {

// The frame count that asks for frames until the grab is stopped.
inline constexpr std::int32_t kContinuousGrab = 0x8888;

class GrabControl {
 public:
  struct Snapshot {
    bool GrabFrame = false;
    std::int32_t TargetFrames = 0;
    std::int32_t CurrentFrames = 0;
    std::uint64_t generation = 0;
    // The last fresh start's generation: a camera not visited since drops
    // what it held then.
    std::uint64_t freshGeneration = 0;

    // Frames still to put in the raw queue; a continuous grab is never satisfied.
    std::int32_t wanted() const { return GrabFrame ? TargetFrames - CurrentFrames : 0; }
  };

  // CCDUSB_StartFrameGrab: frameCount frames from now on (kContinuousGrab: no end).
  void start(std::int32_t frameCount);
  // CCDUSB_StartFreshFrameGrab: as start, in a new generation that is also the fresh one.
  void startFresh(std::int32_t frameCount);
  // CCDUSB_StopFrameGrab and engine stop: no more frames; a new generation.
  void stop();

  Snapshot snapshot() const;
  // Grab thread: a frame of `generation` goes into the raw queue, and counts;
  // false, counting nothing, when that grab has been stopped since. `put`
  // queues it under the lock that stop takes, so that once stop has returned
  // no frame of the stopped grab is queued any more.
  bool admit(std::uint64_t generation) {
    return admit(generation, [] {});
  }
  template <class Put>
  bool admit(std::uint64_t generation, Put put) {
    return putIfCurrent(generation, [&] {
      if (TargetFrames_ != kContinuousGrab) ++CurrentFrames_;
      put();
    });
  }
  // Processing thread: runs `put` (queues a converted frame of `generation`)
  // unless that grab has been stopped, under the same lock; whether it ran.
  template <class Put>
  bool putIfCurrent(std::uint64_t generation, Put put) {
    std::lock_guard guard(mutex_);
    if (generation != generation_.load()) return false;
    put();
    return true;
  }
  bool isCurrent(std::uint64_t generation) const { return generation == generation_.load(); }

 private:
  mutable std::mutex mutex_;  // guards the three fields below and orders the writes of generation_
  // At engine start frames are wanted, but none until a target is set.
  bool GrabFrame_ = true;
  std::int32_t TargetFrames_ = 0;
  std::int32_t CurrentFrames_ = 0;  // not counted for a continuous grab
  std::atomic<std::uint64_t> generation_{0};
  std::uint64_t freshGeneration_ = 0;
};

}  // namespace framegate
