/*
 * Keeps the events as bits of one mask, which threads set and take under one mutex. Signals
 * repeated before a wait merge into one, and a stop is permanent.
 */
#include "engine_events.h"

#include <bit>

namespace framegate {

void EngineEvents::signal(EngineEvent event) {
  {
    std::lock_guard guard(mutex_);
    signalled_ |= bit(event);
  }
  // Waiters for different events share this condition variable, so waking just one could pick the
  // wrong thread.
  wakeUp_.notify_all();
}

std::optional<EngineEvent> EngineEvents::waitAny(std::initializer_list<EngineEvent> events,
                                                 std::optional<Duration> timeout) {
  unsigned mask = 0;
  for (EngineEvent event : events) mask |= bit(event);
  std::unique_lock lock(mutex_);
  const auto ready = [&] { return stopped_ || (signalled_ & mask) != 0; };
  if (timeout)
    wakeUp_.wait_for(lock, *timeout, ready);
  else
    wakeUp_.wait(lock, ready);
  const unsigned pending = signalled_ & mask;
  if (stopped_ || pending == 0) return std::nullopt;
  // Isolates the lowest set bit: pending 6 gives 2, which is event 1, and event 2 stays signalled.
  const unsigned taken = pending & (~pending + 1);
  signalled_ &= ~taken;
  return static_cast<EngineEvent>(std::countr_zero(taken));
}

bool EngineEvents::nap(Duration duration) {
  std::unique_lock lock(mutex_);
  return !wakeUp_.wait_for(lock, duration, [&] { return stopped_; });
}

void EngineEvents::stop() {
  {
    std::lock_guard guard(mutex_);
    stopped_ = true;
  }
  wakeUp_.notify_all();
}

bool EngineEvents::stopped() const {
  std::lock_guard guard(mutex_);
  return stopped_;
}

}  // namespace framegate
