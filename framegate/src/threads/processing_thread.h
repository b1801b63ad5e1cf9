// The processing thread (ProcessedDataThread): turns each raw frame into a
// processed frame, unpacking the 12-bit rows of type-5 cameras, serves the
// host's single-frame request and tells the delivery side that a frame waits.
//
// Threads: it touches only the two frame queues (each operation under its
// queue's lock), the current-frame request (under its own lock) and the
// atomic flags of RunningEngine; `posted` must be safe from any thread.
#pragma once

#include <functional>
#include <thread>

#include "running_engine.h"

namespace framegate {

// Fills the processed record from the raw record of a camera of this type:
// geometry and the ten property fields, then the pixels, unpacked for type 5
// (which also sets OverSaturated when 10 or more values are saturated).
void ProcessData(const TRAWImageData& raw, TProcessedData& processed, int cameraType);

class ProcessedDataThread {
 public:
  // `posted` runs after each processed frame is queued.
  ProcessedDataThread(RunningEngine& engine, std::function<void()> posted)
      : engine_(engine), posted_(std::move(posted)) {}
  ~ProcessedDataThread();  // joins; the engine must be stopping
  ProcessedDataThread(const ProcessedDataThread&) = delete;
  ProcessedDataThread& operator=(const ProcessedDataThread&) = delete;

  void start();
  // Waits until the thread has ended; it ends once the engine stops.
  void join();

 private:
  void Execute();
  // Converts the first raw frame when there is one to convert; false otherwise.
  bool convertNext();

  RunningEngine& engine_;
  std::function<void()> posted_;
  std::thread thread_;
};

}  // namespace framegate
