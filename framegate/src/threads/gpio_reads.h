// Hands the answers of queued GPIO reads from the grab thread to the host
// threads waiting for them. Each read carries the ticket it was queued with,
// so a waiter takes only the answer to its own read (or a later one), never one
// left over from a read that timed out.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "working_set.h"

namespace framegate {

class GpioReads {
 public:
  // Grab thread: the read `ticket` of device dev answered `inputs`.
  void publish(std::int32_t dev, std::uint32_t ticket, std::uint8_t inputs);
  // The inputs answered to `ticket`, or nothing on time-out or interrupt().
  std::optional<std::uint8_t> wait(std::int32_t dev, std::uint32_t ticket, std::chrono::milliseconds timeout);
  // No answer will come (fault or engine stop): every wait gives up, now and later.
  void interrupt();

 private:
  std::mutex mutex_;  // guards everything below
  std::condition_variable answered_;
  std::array<std::uint32_t, kMaxDevices> GPIOReadDone{};   // ticket of the last answer
  std::array<std::uint8_t, kMaxDevices> GPIOReadResult{};  // that answer
  bool interrupted_ = false;
};

}  // namespace framegate
