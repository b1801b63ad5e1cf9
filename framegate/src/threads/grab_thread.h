// The grab thread (FrameGrabber): it visits the active cameras in turn, sends
// their queued commands, asks the camera it visits how many frames it holds,
// reads them from EP2 with a frame request and cuts them into raw records for
// the processing thread. It detects a lost camera and raises the device fault.
//
// Threads: while the engine runs, this thread makes all of the cameras' USB
// traffic except the direct exchanges of a paused grab; each exchange and
// each whole frame cycle holds the UsbOwner. It shares with the other threads
// only what RunningEngine holds (atomics, GrabControl, the locked queues); the
// grab buffer and the visiting state below are its own.
#pragma once

#include <array>
#include <cstdint>
#include <thread>
#include <vector>

#include "grab_control.h"
#include "running_engine.h"
#include "usb_owner.h"

namespace framegate {

class FrameGrabber {
 public:
  // Allocates and zeroes the grab buffer of the working set's smallest timing class.
  FrameGrabber(RunningEngine& engine, UsbOwner& usb, int minTimingClass);
  ~FrameGrabber();  // joins; the engine must be stopping
  FrameGrabber(const FrameGrabber&) = delete;
  FrameGrabber& operator=(const FrameGrabber&) = delete;

  // Starts the thread, at the highest priority the system grants.
  void start();
  // Waits until the thread has ended; it ends once the engine stops.
  void join();

 private:
  enum class CycleEnd { Done, NothingReady, OutOfStep, ReadFailed };
  // What one read brought: frames of one camera type in one bit mode.
  struct Batch {
    int type;
    int bitMode;
    int frames;
  };

  void Execute();
  void pass();
  bool SearchActiveDevices() const;
  void SelectFirstActiveDevice();
  void SelectNextActiveDevice();
  void open(std::int32_t dev);
  void frameCycle(std::int32_t dev);
  CycleEnd readFrames(std::int32_t dev, const GrabControl::Snapshot& wanted);
  // Reads a batch of `frames` frames, `bytes` in all, from the selected camera.
  bool readBatch(int cameraType, int frames, int bytes);
  CycleEnd parseBatch(std::int32_t dev, const Batch& batch, std::uint64_t generation);
  int framesThatFit(int frameBytes, int cameraType) const;
  // At the first visit after a fresh start: the frames that the camera holds
  // and, in continuous mode, the one it is exposing are to be dropped.
  void leaveOutEarlierFrames(std::int32_t dev, const GrabControl::Snapshot& wanted, int ready, bool triggered);
  void loseDevice(std::int32_t dev);

  RunningEngine& engine_;
  UsbOwner& usb_;
  std::vector<std::uint8_t> DataBuffer;  // whole frames, back to back
  bool switchDevice_ = false;            // go on to the next active device at the next pass
  // Per device: the fresh start last served, and the frames still to drop for it.
  std::array<std::uint64_t, kMaxDevices> freshServed_{};
  std::array<int, kMaxDevices> framesToDrop_{};
  std::thread thread_;
};

}  // namespace framegate
