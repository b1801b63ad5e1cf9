// The host's single-frame request (CCDUSB_GetCurrentFrame): the host asks for
// the next frame of a device, the processing thread fills the current-frame
// buffer with it and clears the request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "frame_queues.h"

namespace framegate {

class CurrentFrameRequest {
 public:
  static constexpr std::size_t kWords = 0x8000;

  CurrentFrameRequest() : buffer_(std::make_unique<std::uint16_t[]>(kWords)) {}

  // Host: asks for the next frame of camera dev.
  void request(std::int32_t dev);
  bool pending() const;
  // Host: withdraws the request; true when it was served, and the buffer then
  // holds the frame until the next request.
  bool finish();
  const std::uint16_t* buffer() const { return buffer_.get(); }
  std::uint16_t* buffer() { return buffer_.get(); }

  // Processing thread: when a request waits for the frame's camera, copies the
  // frame into the buffer (header words by camera type, then every row) and
  // clears the request.
  void serve(const TProcessedData& frame, int cameraType);

 private:
  // Guards pending_ and device_, and the buffer while it is filled: a request
  // withdrawn on time-out is never filled half-way.
  mutable std::mutex mutex_;
  bool pending_ = false;
  std::int32_t device_ = 0;
  std::unique_ptr<std::uint16_t[]> buffer_;
};

}  // namespace framegate
