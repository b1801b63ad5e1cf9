// The hand-over that lets a host thread use EP1 directly while the engine
// runs: the host asks the grab thread to pause and waits until it has; the
// grab thread, at the top of its pass, acknowledges and blocks until the host
// releases it. Requests are numbered, so a request withdrawn on time-out can
// never be taken for a later one, and nothing is left signalled behind it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "engine_events.h"

namespace framegate {

class PauseGate {
 public:
  using Ticket = std::uint64_t;  // 0: no pause

  explicit PauseGate(EngineEvents& events) : events_(events) {}

  // Host: asks for a pause, wakes the grab thread and waits until it has
  // paused. On time-out, fault() or stop() the request is withdrawn and 0
  // returned; a pause reached at the last moment is still taken.
  Ticket pause(std::chrono::milliseconds timeout);
  // Host: lets the grab thread go on after the pause `ticket`.
  void release(Ticket ticket);

  // Grab thread: when a pause is asked for, acknowledges it and waits until it
  // is released or the engine stops; true when it paused.
  bool serve();

  // The grab thread has faulted and will pause no more: requests fail at once.
  void fault();
  // Wakes every wait for good.
  void stop();

 private:
  EngineEvents& events_;
  std::mutex mutex_;                                       // guards everything below
  std::condition_variable acknowledged_;                   // the host waits here for the grab thread
  std::condition_variable PelvarGrabThreadPauseDoneEvent;  // the grab thread waits here for its release
  Ticket lastTicket_ = 0;
  Ticket requested_ = 0;  // the request not yet acknowledged
  Ticket paused_ = 0;     // the request the grab thread is paused for
  bool faulted_ = false;
  bool stopped_ = false;
};

}  // namespace framegate
