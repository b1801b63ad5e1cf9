// The engine's wake-ups between its threads. Each event resets itself when a
// waiter takes it, and a signal that no one waits for is kept, as with the
// auto-reset events the engine was designed around. Every wait also ends when
// the engine stops.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <optional>

namespace framegate {

enum class EngineEvent : std::uint8_t {
  PelvarCommandQueueEvent,        // a command was queued (also wakes the grab thread for a pause)
  PelvarRawDataQueueEvent,        // a raw record became free
  PelvarProcessedDataQueueEvent,  // a raw frame arrived, or a processed record became free
};

class EngineEvents {
 public:
  using Duration = std::chrono::steady_clock::duration;

  void signal(EngineEvent event);

  // Waits until one of `events` is signalled and takes it (the lowest first),
  // until the time-out passes, or until stop(); the event taken, or nothing.
  std::optional<EngineEvent> waitAny(std::initializer_list<EngineEvent> events,
                                     std::optional<Duration> timeout = std::nullopt);

  // Sleeps for `duration`, ending early at stop(); false when the engine stops.
  bool nap(Duration duration);

  // Wakes every waiter for good.
  void stop();
  bool stopped() const;

 private:
  static unsigned bit(EngineEvent event) { return 1u << static_cast<unsigned>(event); }

  mutable std::mutex mutex_;  // guards signalled_ and stopped_
  std::condition_variable wakeUp_;
  unsigned signalled_ = 0;
  bool stopped_ = false;
};

}  // namespace framegate
