/*
 * Stores the newest ticket and inputs per device under one mutex; all waiters share one condition
 * variable, so each wake-up rechecks the waiter's own device.
 */
#include "gpio_reads.h"

namespace framegate {
namespace {
std::size_t at(std::int32_t dev) { return static_cast<std::size_t>(dev - 1); }
}  // namespace

void GpioReads::publish(std::int32_t dev, std::uint32_t ticket, std::uint8_t inputs) {
  {
    std::lock_guard guard(mutex_);
    GPIOReadDone[at(dev)] = ticket;
    GPIOReadResult[at(dev)] = inputs;
  }
  answered_.notify_all();
}

std::optional<std::uint8_t> GpioReads::wait(std::int32_t dev, std::uint32_t ticket, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // Answers come in queue order, so a later ticket answered means ours was too.
  const bool answered =
      answered_.wait_for(lock, timeout, [&] { return interrupted_ || GPIOReadDone[at(dev)] >= ticket; });
  // After an interrupt the ticket is checked again, so an answer that had already arrived is still
  // returned.
  if (!answered || GPIOReadDone[at(dev)] < ticket) return std::nullopt;
  return GPIOReadResult[at(dev)];
}

void GpioReads::interrupt() {
  {
    std::lock_guard guard(mutex_);
    interrupted_ = true;
  }
  answered_.notify_all();
}

}  // namespace framegate
